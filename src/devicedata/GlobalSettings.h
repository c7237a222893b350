#pragma once

#include <array>
#include <atomic>

namespace Quorvel::ZEPH
{

/** The device's global settings as last read from it (or set by the settings page); any thread. */
struct GlobalSettings
{
    std::atomic<int> knobBehaviour{0};
    /** Setting 05: read and kept, never shown or written, as nothing here says what it controls. */
    std::atomic<bool> unlabelledSetting{false};
    std::atomic<bool> sendProgramChange{false};
    std::atomic<bool> receiveProgramChange{false};
    std::atomic<bool> midiInterface{false};
    std::atomic<bool> midiSoftThru{false};
    std::atomic<int> midiSync{0};

    /** Takes the seven values of a settings read, in its order: knob behaviour, the unlabelled setting, program
        change out and in, MIDI interface, soft thru, sync. */
    void take(const std::array<int, 7>& values) noexcept
    {
        knobBehaviour = values[0];
        unlabelledSetting = values[1] != 0;
        sendProgramChange = values[2] != 0;
        receiveProgramChange = values[3] != 0;
        midiInterface = values[4] != 0;
        midiSoftThru = values[5] != 0;
        midiSync = values[6];
    }
};

} // namespace Quorvel::ZEPH
