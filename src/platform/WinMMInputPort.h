#pragma once

#include "MidiPortBackend.h"

namespace Quorvel::Platform
{

/**
    Opens the Windows MIDI input with this WinMM device number (its place in the system's list), or returns null.

    JUCE's own WinMM input hands its SysEx buffers back to the driver from inside the driver's callback, where
    Windows allows only a few calls; under load the driver then loses whole answers. This input's callback only
    queues what arrived and wakes a thread of its own, which joins SysEx that spans buffers, hands each message to
    callback and gives the buffers back. Only on Windows; elsewhere it returns null.
*/
[[nodiscard]] std::unique_ptr<MidiInputPort> openWinMMInput(int deviceNumber, const juce::String& name,
                                                            juce::MidiInputCallback& callback);

} // namespace Quorvel::Platform
