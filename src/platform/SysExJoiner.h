#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace Quorvel::Platform
{

/**
    Joins a SysEx message from bytes that a driver hands over in pieces (a buffer may end mid-message). A message
    counts once its F7 has come; an F0 starts again, a status byte in the middle or a message over longest bytes
    drops what was joined, and real-time bytes (F8 and up) between its bytes are passed over.
*/
class SysExJoiner
{
public:
    /** A SysEx message longer than this is dropped: the device sends none. */
    static constexpr size_t longest = 65536;

    SysExJoiner() = default;

    /** Takes the next byte; true when it ended a whole message, which message() then holds. */
    [[nodiscard]] bool add(juce::uint8 byte);

    /** Drops what was joined: the next message starts at the next F0. */
    void reset() noexcept { joining = false; }

    /** After an add() that returned true, the message it ended, F0 to F7; until the next add(). */
    [[nodiscard]] const std::vector<juce::uint8>& message() const noexcept { return bytes; }

private:
    std::vector<juce::uint8> bytes;
    bool joining = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SysExJoiner)
};

} // namespace Quorvel::Platform
