#include "TimedRequest.h"

#include "ZEPHAudioProcessor.h"

namespace Quorvel::ZEPH
{

void TimedRequest::begin(int timeoutMs, const juce::MidiMessage& firstMessage)
{
    startTimer(timeoutMs);
    listen();
    processor.sendMidiMessage(firstMessage);
}

bool TimedRequest::isReplyTo(const juce::MemoryBlock& payload, int command, size_t minimumSize) const
{
    return !isDone() && payload.getSize() >= juce::jmax<size_t>(2, minimumSize) && byteAt(payload, 1) == command;
}

void TimedRequest::timerCallback()
{
    finish();
}

AcknowledgedRequest::AcknowledgedRequest(ZEPHAudioProcessor& hub, int echoedCommand)
    : TimedRequest(hub)
    , echo(echoedCommand)
{
}

void AcknowledgedRequest::sysExReceived(const juce::MemoryBlock& payload)
{
    if (!isReplyTo(payload, echo) || !takesReply())
        return;
    succeeded = isAccepted(payload);
    finish();
}

void AcknowledgedRequest::receiverFinished()
{
    stopTimer();
    if (succeeded && callback)
        callback();
}

StateReadRequest::StateReadRequest(ZEPHAudioProcessor& hub, int first, int second, size_t minimumSize)
    : TimedRequest(hub)
    , firstArgument(first)
    , secondArgument(second)
    , minimumAnswer(minimumSize)
{
}

void StateReadRequest::start()
{
    begin(5000, buildSysEx(0x37, {firstArgument, secondArgument}));
}

void StateReadRequest::sysExReceived(const juce::MemoryBlock& payload)
{
    if (!isReplyTo(payload, 0x37, 3))
        return;
    if (isAccepted(payload) && payload.getSize() >= minimumAnswer)
    {
        data = juce::MemoryBlock(static_cast<const char*>(payload.getData()) + 4, payload.getSize() - 4);
        succeeded = true;
    }
    finish();
}

void StateReadRequest::receiverFinished()
{
    stopTimer();
    if (succeeded && callback)
        callback(data);
}

} // namespace Quorvel::ZEPH
