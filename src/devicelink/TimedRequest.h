#pragma once

#include "../protocol/Timeouts.h"
#include "SysExReceiver.h"

#include <juce_events/juce_events.h>

namespace Quorvel::ZEPH
{

/**
    A request with a time-out clock: when the clock runs out before the exchange ends, it finishes unanswered.
    It ends once, as a success (succeed()) or not (finish()); on every end the clock stops, on a success the
    completed() hook runs, and then the ended() hook.
*/
class TimedRequest : public SysExReceiver, protected juce::Timer
{
public:
    void receiverFinished() final;

    /** Sets a hook that runs after every end, success or not, on the thread that ended the exchange; set it before
        the request starts. Lets a caller run reads one after another. */
    void setEndedHook(std::function<void()> hook) { endedHook = std::move(hook); }

protected:
    using SysExReceiver::SysExReceiver;

    /** Starts the time-out clock, starts listening, then sends the first message. Nothing may touch the object
        after this returns on a thread other than the reply's: the reply can finish and delete it at once. */
    void begin(int timeoutMs, const juce::MidiMessage& firstMessage);

    /** Sends the exchange's next message: from now on only answers that arrive after it count (isReplyTo). */
    void sendNext(const juce::MidiMessage& message);

    /** Whether the payload being dispatched arrived after the exchange's latest message went out. */
    [[nodiscard]] bool arrivedSinceLastSend() const;

    /** Ends the exchange as a success; store the results before calling it. */
    void succeed();

    /** Runs when the exchange succeeded, on the thread that ended it: hands the results on. */
    virtual void completed() {}

    /** Runs after every end, success or not. */
    virtual void ended() {}

    /** True when the payload is not for a finished object, arrived after the exchange's latest message went out,
        is no notification, has at least minimumSize bytes and echoes command. */
    [[nodiscard]] bool isReplyTo(const juce::MemoryBlock& payload, int command, size_t minimumSize = 2) const;

    /** Whether a read-state reply (status, 37, first, second, ...) is the answer to the read with these arguments.
        A refusal that carries no arguments cannot be told apart and counts as an answer. */
    [[nodiscard]] static bool echoesArguments(const juce::MemoryBlock& payload, int first, int second)
    {
        if (payload.getSize() < 4)
            return !isAccepted(payload);
        return byteAt(payload, 2) == first && byteAt(payload, 3) == second;
    }

    /** True when the reply's status byte says the device accepted the request. */
    [[nodiscard]] static bool isAccepted(const juce::MemoryBlock& payload)
    {
        return byteAt(payload, 0) == Status::accepted;
    }

    void timerCallback() override;

private:
    std::atomic<bool> succeeded{false};
    std::function<void()> endedHook;
    std::atomic<juce::uint64> sentMark{0};
};

/** A timed request that reports its success, with results of the given types, to one callback. */
template <typename... Results>
class CompletingRequest : public TimedRequest
{
public:
    /** Called once, with the results, when the exchange succeeded; never when it failed. */
    using Callback = std::function<void(Results...)>;

    /** Sets the callback; startRequest() does so before the request starts. */
    void setCallback(Callback newCallback) { callback = std::move(newCallback); }

protected:
    using TimedRequest::TimedRequest;

    /** Hands the results to the callback, if there is one; for completed(). */
    void deliver(Results... results) const
    {
        if (callback)
            callback(results...);
    }

private:
    Callback callback;
};

/**
    Creates a request, hands it its callback and starts it, in that order, so that a reply can never find a request
    without its callback. The request owns itself from then on: nothing may use it after this returns.
*/
template <typename Request, typename... Arguments>
void startRequest(ZEPHAudioProcessor& hub, typename Request::Callback callback, Arguments&&... arguments)
{
    auto* request = new Request(hub, std::forward<Arguments>(arguments)...);
    request->setCallback(std::move(callback));
    request->start();
}

/** As startRequest(), with a hook that runs once the request has ended, whether or not it succeeded. */
template <typename Request, typename... Arguments>
void startRequestThen(ZEPHAudioProcessor& hub, typename Request::Callback callback, std::function<void()> ended,
                      Arguments&&... arguments)
{
    auto* request = new Request(hub, std::forward<Arguments>(arguments)...);
    request->setCallback(std::move(callback));
    request->setEndedHook(std::move(ended));
    request->start();
}

/** A request that one acknowledgement answers: status and the echoed command. */
class AcknowledgedRequest : public CompletingRequest<>
{
public:
    void sysExReceived(const juce::MemoryBlock& payload) override;

protected:
    AcknowledgedRequest(ZEPHAudioProcessor& hub, int echoedCommand);

    void completed() override { deliver(); }

    const int echo;
};

/** A read of device state (read state with two argument bytes) whose answer carries the data from byte 4 on.
    It takes only an answer that echoes its own two arguments: reads of the kit, a pattern block and the song
    share the command, and another read's answer must never be taken for this one's. */
class StateReadRequest : public CompletingRequest<const juce::MemoryBlock&>
{
public:
    /** Starts the exchange clock and sends the read. */
    void start();

    void sysExReceived(const juce::MemoryBlock& payload) override;

protected:
    /** minimumSize: the shortest accepted answer that counts as carrying data. */
    StateReadRequest(ZEPHAudioProcessor& hub, int first, int second, size_t minimumSize);

    void completed() override { deliver(data); }

private:
    const int firstArgument, secondArgument;
    const size_t minimumAnswer;
    juce::MemoryBlock data;
};

} // namespace Quorvel::ZEPH
