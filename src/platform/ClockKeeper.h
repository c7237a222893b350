#pragma once

#include "Timeouts.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <functional>

namespace Quorvel::Brisk
{

/**
    Keeps the audio callback, and with it the device link, running. The link is driven by the audio device's
    callback, so a sound card that fails to open or stops (in use, unplugged, a driver error) would stop detection
    and uploads dead. Whenever no block has been played for a short while, the keeper switches the device manager
    to the silent clock. While on it, it now and then tries the real device on its own, beside the silent clock,
    and goes back to it only once that trial has played blocks; a failed try waits twice as long before the next.
    No card is tried while the link is busy with a transfer: a switch would pause its replies. Message thread
    only, apart from blockPlayed().
*/
class ClockKeeper final : private juce::Timer
{
public:
    /** How often the keeper looks at the clock. */
    static constexpr int checkPeriodMs = Quorvel::Platform::Timeouts::clockCheckPeriodMs;
    /** Checks in a row without a block before the silent clock takes over. */
    static constexpr int quietChecksAllowed = Quorvel::Platform::Timeouts::clockQuietMs / checkPeriodMs;
    /** Checks between two tries of the real device while the silent clock runs, at first... */
    static constexpr int checksBetweenRetries = Quorvel::Platform::Timeouts::clockRetryFirstMs / checkPeriodMs;
    /** ...and at most, once they keep failing. */
    static constexpr int maxChecksBetweenRetries = Quorvel::Platform::Timeouts::clockRetryLongestMs / checkPeriodMs;
    /** Blocks a trial must play before the real device replaces the silent clock. */
    static constexpr int trialBlocksNeeded = 4;
    /** Checks a trial may take to play them. */
    static constexpr int trialChecksAllowed = Quorvel::Platform::Timeouts::clockTrialMs / checkPeriodMs;
    static_assert(Quorvel::Platform::Timeouts::clockQuietMs % checkPeriodMs == 0 &&
                      Quorvel::Platform::Timeouts::clockRetryFirstMs % checkPeriodMs == 0 &&
                      Quorvel::Platform::Timeouts::clockRetryLongestMs % checkPeriodMs == 0 &&
                      Quorvel::Platform::Timeouts::clockTrialMs % checkPeriodMs == 0,
                  "the keeper's waits are whole numbers of its checks");

    /** Watches manager, which must outlive the keeper; the first check runs one period from now. linkBusy tells
        whether a transfer runs, during which no card is tried. */
    explicit ClockKeeper(juce::AudioDeviceManager& manager, std::function<bool()> linkBusy = {});
    ~ClockKeeper() override;

    /** Counts one played block; the audio callback calls it (lock-free, no allocation). */
    void blockPlayed() noexcept { ++blocks; }

    /** Whether the silent clock is what plays now. */
    [[nodiscard]] bool isOnSilentClock() const;

    /** One check, as the timer runs it. */
    void check();

private:
    class TrialCallback;

    void timerCallback() override { check(); }
    void rememberRealDevice();
    void switchType(const juce::String& type);
    void switchToSilentClock();
    void checkRealDevice();
    void startTrial();
    void endTrial();
    void backOff();
    [[nodiscard]] bool isLinkBusy() const { return linkBusy && linkBusy(); }

    juce::AudioDeviceManager& manager;
    const std::function<bool()> linkBusy;
    std::atomic<juce::uint64> blocks{0};
    juce::uint64 blocksAtLastCheck = 0;
    int quietChecks = 0;
    int retryInterval = checksBetweenRetries;
    int checksUntilRetry = 0;
    juce::String realType;
    juce::AudioDeviceManager::AudioDeviceSetup realSetup;

    std::unique_ptr<TrialCallback> trialCallback;
    std::unique_ptr<juce::AudioIODevice> trial;
    juce::String trialOutputName;
    int trialChecks = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ClockKeeper)
};

} // namespace Quorvel::Brisk
