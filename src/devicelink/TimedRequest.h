#pragma once

#include "SysExReceiver.h"

#include <juce_events/juce_events.h>

namespace Quorvel::ZEPH
{

/** A request with a time-out clock: when the clock runs out before the exchange ends, it finishes unanswered. */
class TimedRequest : public SysExReceiver, protected juce::Timer
{
protected:
    using SysExReceiver::SysExReceiver;

    /** Starts the time-out clock, starts listening, then sends the first message. Nothing may touch the object
        after this returns on a thread other than the reply's: the reply can finish and delete it at once. */
    void begin(int timeoutMs, const juce::MidiMessage& firstMessage);

    /** True when the payload is not for a finished object, has at least minimumSize bytes and echoes command. */
    [[nodiscard]] bool isReplyTo(const juce::MemoryBlock& payload, int command, size_t minimumSize = 2) const;

    /** True when the reply's status byte says the device accepted the request. */
    [[nodiscard]] static bool isAccepted(const juce::MemoryBlock& payload) { return byteAt(payload, 0) == 0x00; }

    void timerCallback() override;
};

/** A request that one acknowledgement answers: status and the echoed command. */
class AcknowledgedRequest : public TimedRequest
{
public:
    /** Called once when the device accepted the request; set before the start. */
    std::function<void()> callback;

    void sysExReceived(const juce::MemoryBlock& payload) override;
    void receiverFinished() override;

protected:
    AcknowledgedRequest(ZEPHAudioProcessor& hub, int echoedCommand);

    /** Whether this object may take the current reply; lets writes in flight share replies out in order. */
    virtual bool takesReply() { return true; }

    const int echo;

private:
    bool succeeded = false;
};

/** A read of device state (command 37 with two argument bytes) whose answer carries the data from byte 4 on. */
class StateReadRequest : public TimedRequest
{
public:
    /** Called once with the data when the device answered; set before start(). */
    std::function<void(const juce::MemoryBlock&)> callback;

    /** Starts the 5000 ms clock and sends the read. */
    void start();

    void sysExReceived(const juce::MemoryBlock& payload) override;
    void receiverFinished() override;

protected:
    /** minimumSize: the shortest accepted answer that counts as carrying data. */
    StateReadRequest(ZEPHAudioProcessor& hub, int first, int second, size_t minimumSize);

private:
    const int firstArgument, secondArgument;
    const size_t minimumAnswer;
    bool succeeded = false;
    juce::MemoryBlock data;
};

} // namespace Quorvel::ZEPH
