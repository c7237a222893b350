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
    return ! isDone() && payload.getSize() >= juce::jmax<size_t>(2, minimumSize) && byteAt(payload, 1) == command;
}

void TimedRequest::timerCallback()
{
    finish();
}

} // namespace Quorvel::ZEPH
