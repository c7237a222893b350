#pragma once

#include "DeviceProtocol.h"
#include "ExchangeSequence.h"

namespace Quorvel::ZEPH
{

/**
    The ground of the request exchanges (reads, writes, the probe): one message out at a time, a clock for the whole
    exchange started with the first, and answers taken only when they arrived after the MIDI driver took the latest
    message, so that a duplicate or the late answer to an earlier request is never this one's. It ends once, with
    its outcome.
*/
class RequestSequence : public ExchangeSequence
{
public:
    ExchangeStep handedOver(int id, juce::uint64 mark, juce::int64 nowMs) override;
    /** A request whose message never goes out gets no answer: it ends at once, unanswered. */
    ExchangeStep dropped(int id, juce::int64 nowMs) override;
    ExchangeStep timeUp(juce::int64 nowMs) override;
    ExchangeStep stop(juce::int64 nowMs, StopCause cause) override;

    /** How a request ends. */
    enum class Outcome
    {
        underWay,
        /** Every awaited answer came and was accepted. */
        answered,
        /** The device refused, or answered with less than such an answer holds. */
        refused,
        /** An answer did not come in time, or a message never went out. */
        unanswered,
        /** Stopped before it could end. */
        stopped
    };

    [[nodiscard]] Outcome getOutcome() const noexcept { return outcome; }
    /** Whether the exchange has ended. */
    [[nodiscard]] bool hasEnded() const noexcept { return outcome != Outcome::underWay; }
    /** Whether it ended answered: every awaited answer came and was accepted. */
    [[nodiscard]] bool hasSucceeded() const noexcept { return outcome == Outcome::answered; }

protected:
    /** clockMs: the exchange's bound, from its first message on. */
    explicit RequestSequence(int clockMs);

    /** Sends the first message and starts the clock. */
    [[nodiscard]] ExchangeStep begin(juce::MidiMessage first, juce::int64 nowMs);
    /** Sends the next message: from the moment the driver takes it, only answers that arrive after it count. */
    [[nodiscard]] ExchangeStep sendNext(juce::MidiMessage message);
    /** Sends a message again: answers count as they did, from the earlier sending's hand-over on. */
    [[nodiscard]] ExchangeStep repeat(juce::MidiMessage message);
    /** Nothing to do: the exchange waits on, with its deadline. */
    [[nodiscard]] ExchangeStep waitOn() const;
    /** Ends the exchange answered; store the results first. */
    [[nodiscard]] ExchangeStep succeed() { return end(Outcome::answered); }
    /** Ends the exchange, unless it has ended already. */
    [[nodiscard]] ExchangeStep end(Outcome how);
    /** Moves the deadline (a clock that ticks rather than runs once). */
    void setDeadline(juce::int64 atMs) noexcept { deadline = atMs; }

    /** Whether a payload that arrived as number arrival came after the driver took the latest message. */
    [[nodiscard]] bool arrivedSinceLastSend(juce::uint64 arrival) const noexcept;
    /** True when the exchange runs, the payload arrived after the latest message, is no notification, has at least
        minimumSize bytes and echoes command. */
    [[nodiscard]] bool isReplyTo(const juce::uint8* payload, size_t size, juce::uint64 arrival, int command,
                                 size_t minimumSize = 2) const noexcept;
    /** Whether a read-state answer (status, 37, first, second, ...) is the answer to the read with these arguments.
        A refusal that carries no arguments cannot be told apart and counts as an answer. */
    [[nodiscard]] static bool echoesArguments(const juce::uint8* payload, size_t size, int first, int second) noexcept;
    /** Whether the answer's status byte says the device accepted the request. */
    [[nodiscard]] static bool isAccepted(const juce::uint8* payload) noexcept { return payload[0] == Status::accepted; }

private:
    const int clockMs;
    int nextId = 1;
    int latestId = 0;
    /** How many messages had arrived when the driver took the latest message; none until it has. */
    std::optional<juce::uint64> latestMark;
    std::optional<juce::int64> deadline;
    Outcome outcome = Outcome::underWay;
};

} // namespace Quorvel::ZEPH
