#include "TimedRequest.h"

#include "ZEPHAudioProcessor.h"

namespace Quorvel::ZEPH
{

void TimedRequest::begin(int timeoutMs, const juce::MidiMessage& firstMessage)
{
    // Once listening, a reply on the audio thread can finish and delete this object: nothing of it is read after.
    auto& hub = processor;
    startTimer(timeoutMs);
    sentMark = hub.arrivalMark();
    listen();
    hub.sendMidiMessage(firstMessage);
}

void TimedRequest::sendNext(const juce::MidiMessage& message)
{
    // Called from the reply handler or before listening, so the object is alive; the mark goes first, so that
    // the answer, which can only come after the send, is never taken for an earlier one.
    sentMark = processor.arrivalMark();
    processor.sendMidiMessage(message);
}

bool TimedRequest::arrivedSinceLastSend() const
{
    return processor.arrivedAfter(sentMark.load());
}

void TimedRequest::succeed()
{
    // Set after the results are stored: a time-out that ends the exchange at the same moment on another thread
    // either sees no success or sees the results complete.
    succeeded = true;
    finish();
}

void TimedRequest::receiverFinished()
{
    stopTimer();
    if (succeeded)
        completed();
    ended();
    if (endedHook)
        endedHook();
}

bool TimedRequest::isReplyTo(const juce::MemoryBlock& payload, int command, size_t minimumSize) const
{
    return !isDone() && arrivedSinceLastSend() && payload.getSize() >= juce::jmax<size_t>(2, minimumSize) &&
           !isNotificationCommand(byteAt(payload, 0)) && byteAt(payload, 1) == command;
}

void TimedRequest::timerCallback()
{
    finish();
}

AcknowledgedRequest::AcknowledgedRequest(ZEPHAudioProcessor& hub, int echoedCommand)
    : CompletingRequest(hub)
    , echo(echoedCommand)
{
}

void AcknowledgedRequest::sysExReceived(const juce::MemoryBlock& payload)
{
    if (!isReplyTo(payload, echo))
        return;
    if (isAccepted(payload))
        succeed();
    else
        finish();
}

StateReadRequest::StateReadRequest(ZEPHAudioProcessor& hub, int first, int second, size_t minimumSize)
    : CompletingRequest(hub)
    , firstArgument(first)
    , secondArgument(second)
    , minimumAnswer(minimumSize)
{
}

void StateReadRequest::start()
{
    begin(Timeouts::exchangeMs, buildSysEx(Command::readState, {firstArgument, secondArgument}));
}

void StateReadRequest::sysExReceived(const juce::MemoryBlock& payload)
{
    if (!isReplyTo(payload, Command::readState) || !echoesArguments(payload, firstArgument, secondArgument))
        return;
    if (!isAccepted(payload) || payload.getSize() < minimumAnswer)
    {
        finish();
        return;
    }
    data = juce::MemoryBlock(static_cast<const char*>(payload.getData()) + 4, payload.getSize() - 4);
    succeed();
}

} // namespace Quorvel::ZEPH
