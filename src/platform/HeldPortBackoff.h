#pragma once

#include <toolkit/Stopwatch.h>

#include <utility>

namespace Quorvel::Platform
{

/**
    The poll's patience with a listed port that cannot be opened because another program holds it. Opening such a
    port can itself take a while (Windows' own MIDI layer retries on the caller's thread), so it is tried again
    after the first retry's wait, twice that, and so on up to the longest, and at once when the system's port list
    changes, instead of at every poll. Message thread only.
*/
class HeldPortBackoff
{
public:
    /** Waits in milliseconds: the first retry's, and the longest one it doubles up to. */
    HeldPortBackoff(int firstRetry, int longestRetry) noexcept
        : firstRetryMs(firstRetry)
        , longestRetryMs(longestRetry)
    {
    }

    /** Whether the last try to open the port failed. */
    [[nodiscard]] bool isHeld() const noexcept { return held; }

    /** Whether the poll may try to open the port at nowMs (JUCE's millisecond counter). */
    [[nodiscard]] bool shouldTry(juce::uint32 nowMs) const noexcept
    {
        return !held || tryNow ||
               Brisk::Stopwatch::elapsedBetween(lastTry, nowMs) >= static_cast<juce::uint32>(delayMs);
    }

    /** A try at nowMs failed; true when that starts the held state (the moment to say so once). */
    bool failed(juce::uint32 nowMs) noexcept
    {
        lastTry = nowMs;
        tryNow = false;
        if (!held)
        {
            held = true;
            delayMs = firstRetryMs;
            return true;
        }
        delayMs = juce::jmin(delayMs * 2, longestRetryMs);
        return false;
    }

    /** The port opened, or went from the list; true when it had been held (the moment to say it is free). */
    bool ended() noexcept
    {
        tryNow = false;
        return std::exchange(held, false);
    }

    /** The system's port list changed: the next poll tries at once, and the back-off goes on after that. */
    void portListChanged() noexcept { tryNow = true; }

private:
    int firstRetryMs, longestRetryMs;
    bool held = false, tryNow = false;
    int delayMs = 0;
    juce::uint32 lastTry = 0;
};

} // namespace Quorvel::Platform
