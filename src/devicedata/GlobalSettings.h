#pragma once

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
};

} // namespace Quorvel::ZEPH
