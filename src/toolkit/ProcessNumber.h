#pragma once

#include <juce_core/juce_core.h>

namespace Quorvel::Brisk
{

/** The numbers the system gives running programs: this program's, and whether one is still running. */
struct ProcessNumber
{
    /** This program's. */
    [[nodiscard]] static juce::int64 current();
    /** Whether a program of that number runs now. A number reused by another program counts as running: what asks
        this then says nothing rather than something false. */
    [[nodiscard]] static bool isRunning(juce::int64 number);
};

} // namespace Quorvel::Brisk
