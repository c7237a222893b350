#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace Quorvel::Platform
{

/**
    The last SysEx messages between the program and the drum machine, for the log written when an upload fails.
    Recording copies into a fixed ring under a spin lock and never allocates, so the audio thread may record.
*/
class WireLog
{
public:
    /** Messages kept. */
    static constexpr int capacity = 500;
    /** Bytes kept of each message: every message of an upload fits whole (the longest pattern block is under
        300 bytes); longer ones are cut, their length noted. */
    static constexpr int bytesKept = 320;

    enum class Direction
    {
        toDevice,
        fromDevice
    };

    WireLog() = default;

    /** Records one message; any thread. */
    void record(Direction direction, const juce::uint8* data, int size) noexcept;

    /** The kept messages, oldest first, one a line: "->" or "<-", seconds, hex bytes. */
    [[nodiscard]] juce::StringArray lines() const;

private:
    struct Entry
    {
        double seconds = 0.0;
        Direction direction = Direction::toDevice;
        int size = 0;
        std::array<juce::uint8, bytesKept> bytes{};
    };

    mutable juce::SpinLock lock;
    std::array<Entry, capacity> ring{};
    int next = 0, count = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(WireLog)
};

} // namespace Quorvel::Platform
