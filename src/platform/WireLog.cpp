/*
 * Keeps the latest messages in a fixed ring, overwriting the oldest, and turns them into text on
 * request. Writers and the reader share one spin lock, held only for copying.
 */
#include "WireLog.h"

namespace Quorvel::Platform
{

void WireLog::record(Direction direction, const juce::uint8* data, int size) noexcept
{
    const auto seconds = juce::Time::getMillisecondCounterHiRes() * 0.001;
    const juce::SpinLock::ScopedLockType sl(lock);
    auto& entry = ring[static_cast<size_t>(next)];
    entry.seconds = seconds;
    entry.direction = direction;
    // The full length is stored even when the bytes are cut: a 400-byte message keeps 320 bytes
    // and size 400, which lines() uses to note the cut.
    entry.size = juce::jmax(0, size);
    std::copy_n(data, juce::jlimit(0, bytesKept, size), entry.bytes.begin());
    next = (next + 1) % capacity;
    count = juce::jmin(count + 1, capacity);
}

juce::StringArray WireLog::lines() const
{
    // Room is made before the lock is taken: the audio thread records under it and must never wait on an
    // allocation.
    std::vector<Entry> kept;
    kept.reserve(static_cast<size_t>(capacity));
    {
        const juce::SpinLock::ScopedLockType sl(lock);
        // Starts at the oldest entry. With count 500 and next 3, i = 0 gives slot 3, the next to
        // be overwritten; adding capacity keeps the index from going negative.
        for (int i = 0; i < count; ++i)
            kept.push_back(ring[static_cast<size_t>((next - count + i + capacity) % capacity)]);
    }

    juce::StringArray result;
    for (const auto& entry : kept)
    {
        auto line = juce::String(entry.direction == Direction::toDevice ? "-> " : "<- ") +
                    juce::String(entry.seconds, 3) + " " +
                    juce::String::toHexString(entry.bytes.data(), juce::jmin(entry.size, bytesKept)).toUpperCase();
        if (entry.size > bytesKept)
            line << " ... (" << entry.size << " bytes)";
        result.add(line);
    }
    return result;
}

} // namespace Quorvel::Platform
