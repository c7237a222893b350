#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>

namespace Quorvel::Brisk
{

/**
    Keeps the audio callback, and with it the device link, running. The link is driven by the audio device's
    callback, so a sound card that fails to open or stops (in use, unplugged, a driver error) would stop detection
    and uploads dead. Whenever no block has been played for a short while, the keeper switches the device manager
    to the silent clock; while on it, it looks now and then whether the real device opens again, and goes back to
    it when it does. Message thread only, apart from blockPlayed().
*/
class ClockKeeper final : private juce::Timer
{
public:
    /** How often the keeper looks at the clock. */
    static constexpr int checkPeriodMs = 200;
    /** Checks in a row without a block before the silent clock takes over (well under a second). */
    static constexpr int quietChecksAllowed = 2;
    /** Checks between two tries of the real device while the silent clock runs. */
    static constexpr int checksBetweenRetries = 10;

    /** Watches manager, which must outlive the keeper; the first check runs one period from now. */
    explicit ClockKeeper(juce::AudioDeviceManager& manager);
    ~ClockKeeper() override;

    /** Counts one played block; the audio callback calls it (lock-free, no allocation). */
    void blockPlayed() noexcept { ++blocks; }

    /** Whether the silent clock is what plays now. */
    [[nodiscard]] bool isOnSilentClock() const;

    /** One check, as the timer runs it. */
    void check();

private:
    void timerCallback() override { check(); }
    void rememberRealDevice();
    void switchType(const juce::String& type);
    void switchToSilentClock();
    void tryRealDevice();

    juce::AudioDeviceManager& manager;
    std::atomic<juce::uint64> blocks{0};
    juce::uint64 blocksAtLastCheck = 0;
    int quietChecks = 0;
    int checksUntilRetry = 0;
    juce::String realType;
    juce::AudioDeviceManager::AudioDeviceSetup realSetup;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ClockKeeper)
};

} // namespace Quorvel::Brisk
