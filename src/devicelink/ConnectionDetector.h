#pragma once

#include "TimedRequest.h"

namespace Quorvel::ZEPH
{

/** The identity probe: sends the probe once a period, up to 36 times, until the device answers. */
class ConnectionDetector final : public TimedRequest
{
public:
    /** periodMs: the time between two probes. */
    explicit ConnectionDetector(ZEPHAudioProcessor& hub, int periodMs = Timeouts::probePeriodMs);

    /** Starts the clock and sends the first probe. */
    void start();
    /** Sends the probe message. */
    void sendProbe();

    void sysExReceived(const juce::MemoryBlock& payload) override;

    /** The identity data of the reply (after status, echo and marker). */
    [[nodiscard]] const juce::MemoryBlock& getIdentity() const noexcept { return identity; }

private:
    void timerCallback() override;
    void completed() override;

    const int period;
    std::atomic<bool> found{false};
    int retriesLeft = probeRepeats;
    juce::MemoryBlock identity;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ConnectionDetector)
};

} // namespace Quorvel::ZEPH
