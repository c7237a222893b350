#pragma once

#include <juce_core/juce_core.h>

namespace Quorvel::Brisk
{

/**
    Time since a start, on JUCE's 32-bit millisecond counter. It compares elapsed times, never points in time: a
    deadline of "now + time-out" overflows when the counter wraps (every 49.7 days of uptime) and would lie in the
    past at once, while the difference of two readings stays right across the wrap.
*/
class Stopwatch
{
public:
    /** Starts now. */
    Stopwatch() noexcept
        : start(juce::Time::getMillisecondCounter())
    {
    }

    /** Milliseconds from one counter reading to a later one, across a wrap too. */
    [[nodiscard]] static juce::uint32 elapsedBetween(juce::uint32 earlier, juce::uint32 later) noexcept
    {
        return later - earlier; // unsigned arithmetic is modulo 2^32
    }

    /** Milliseconds since the start. */
    [[nodiscard]] juce::uint32 elapsedMs() const noexcept
    {
        return elapsedBetween(start, juce::Time::getMillisecondCounter());
    }

    /** Milliseconds left of a time-out counted from the start; 0 once it has run out. */
    [[nodiscard]] int remainingMs(int timeoutMs) const noexcept
    {
        const auto elapsed = elapsedMs();
        const auto limit = static_cast<juce::uint32>(juce::jmax(0, timeoutMs));
        return elapsed >= limit ? 0 : static_cast<int>(limit - elapsed);
    }

private:
    const juce::uint32 start;
};

} // namespace Quorvel::Brisk
