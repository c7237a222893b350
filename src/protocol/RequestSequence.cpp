/*
 * Keeps the ids, the deadline and the outcome of a request exchange. begin sets the deadline,
 * sendNext and repeat give out messages under rising ids, and handedOver notes the arrival count
 * for the latest one, against which isReplyTo judges payloads. Steps are built on waitOn, which
 * drops the deadline once the exchange has ended.
 */
#include "RequestSequence.h"

namespace Quorvel::ZEPH
{

RequestSequence::RequestSequence(int clock)
    : clockMs(clock)
{
}

ExchangeStep RequestSequence::begin(juce::MidiMessage first, juce::int64 nowMs)
{
    deadline = nowMs + clockMs;
    return sendNext(std::move(first));
}

ExchangeStep RequestSequence::sendNext(juce::MidiMessage message)
{
    latestId = nextId++;
    latestMark.reset();
    auto step = waitOn();
    step.send.push_back({latestId, std::move(message)});
    return step;
}

ExchangeStep RequestSequence::repeat(juce::MidiMessage message)
{
    auto step = waitOn();
    // If id 1 was taken at mark 7, its repeat goes out as id 2 while latestId stays 1; handing
    // over 2 then leaves the mark at 7, and arrival 8 still counts.
    const int id = nextId++;
    // Until one sending has been taken, answers count from the first that is.
    if (!latestMark.has_value())
        latestId = id;
    step.send.push_back({id, std::move(message)});
    return step;
}

ExchangeStep RequestSequence::waitOn() const
{
    ExchangeStep step;
    step.ended = hasEnded();
    if (!hasEnded())
        step.deadline = deadline;
    return step;
}

ExchangeStep RequestSequence::end(Outcome how)
{
    // The first outcome stands: a time-up after success changes nothing.
    if (!hasEnded())
        outcome = how;
    return waitOn();
}

ExchangeStep RequestSequence::handedOver(int id, juce::uint64 mark, juce::int64)
{
    if (id == latestId)
        latestMark = mark;
    return waitOn();
}

ExchangeStep RequestSequence::dropped(int, juce::int64)
{
    return end(Outcome::unanswered);
}

ExchangeStep RequestSequence::timeUp(juce::int64)
{
    return end(Outcome::unanswered);
}

ExchangeStep RequestSequence::stop(juce::int64, StopCause)
{
    return end(Outcome::stopped);
}

bool RequestSequence::arrivedSinceLastSend(juce::uint64 arrival) const noexcept
{
    return latestMark.has_value() && arrival > *latestMark;
}

bool RequestSequence::isReplyTo(const juce::uint8* payload, size_t size, juce::uint64 arrival, int command,
                                size_t minimumSize) const noexcept
{
    // The size test must come first, as payload[0] and payload[1] are read after it.
    return !hasEnded() && arrivedSinceLastSend(arrival) && size >= juce::jmax<size_t>(2, minimumSize) &&
           !isNotificationCommand(payload[0]) && payload[1] == command;
}

bool RequestSequence::echoesArguments(const juce::uint8* payload, size_t size, int first, int second) noexcept
{
    if (size < 4)
        return !isAccepted(payload);
    return payload[2] == first && payload[3] == second;
}

} // namespace Quorvel::ZEPH
