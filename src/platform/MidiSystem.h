#pragma once

#include <juce_core/juce_core.h>

/** What the operating system's MIDI service can do here. */
namespace Quorvel::Platform::MidiSystem
{
/** Why this system offers no MIDI ports at all, with what usually fixes it; empty when it can offer some.
    Asked before JUCE lists the ports, so that the system library's own complaints never reach the user. */
[[nodiscard]] juce::String unavailableReason();
} // namespace Quorvel::Platform::MidiSystem
