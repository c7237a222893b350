#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>
#include <vector>

namespace Quorvel::ZEPH
{

/** Why an exchange is ended before its time. */
enum class StopCause
{
    /** The program closes (its window, or the session ends). */
    closing,
    /** Ctrl-C (SIGINT; on Windows the console's Ctrl-C). */
    ctrlC,
    /** A termination signal (SIGTERM, as a service manager or kill sends; on Windows Ctrl-Break or the console
        closing). */
    terminationSignal
};

/** A message a sequence wants sent; its id comes back with handedOver() once the driver has taken it. */
struct OutgoingMessage
{
    int id = 0;
    juce::MidiMessage message;
};

/** What a sequence within an exchange (the upload's plan, a preset's write, the read-back) asks for after an
    event: the messages to send, and the deadline when the event changes it. */
struct SequenceStep
{
    std::vector<OutgoingMessage> send;
    /** The new time to hand in timeUp() (ms on the driver's clock), when this event changes it; none leaves the one
        armed as it was. */
    std::optional<juce::int64> newDeadline;
};

/** What the driver does after an event of an exchange. */
struct ExchangeStep
{
    std::vector<OutgoingMessage> send;
    /** When to hand in timeUp() (ms on the driver's clock), replacing any earlier deadline; none while nothing is
        awaited. */
    std::optional<juce::int64> deadline;
    /** The exchange has ended; its outcome can be read. */
    bool ended = false;
};

/**
    One exchange with the device as a sequence of events, with no MIDI, clock or thread of its own: the driver hands
    in what happened (a message taken by the MIDI driver, any SysEx payload from the device, a time-up, a stop) with
    its time, and sends what each step asks for. The driver runs one exchange at a time: the device answers in
    order, so exchanges queue rather than overlap. Each exchange keeps its outcome, as a type of its own, for
    whoever reads it once it has ended.
*/
class ExchangeSequence
{
public:
    virtual ~ExchangeSequence() = default;

    /** The first messages. */
    [[nodiscard]] virtual ExchangeStep start(juce::int64 nowMs) = 0;
    /** The MIDI driver is about to take message id; mark: how many messages had arrived from the device then. */
    [[nodiscard]] virtual ExchangeStep handedOver(int id, juce::uint64 mark, juce::int64 nowMs) = 0;
    /** Any SysEx payload from the device (the bytes after the header, without F7), as arrival number arrival. */
    [[nodiscard]] virtual ExchangeStep answer(const juce::uint8* payload, size_t size, juce::uint64 arrival,
                                              juce::int64 nowMs) = 0;
    /** The link dropped message id instead of queueing it (the ports are closed, or its output is stuck): it
        will never reach the device. */
    [[nodiscard]] virtual ExchangeStep dropped(int id, juce::int64 nowMs) = 0;
    /** The deadline of the last step has passed. */
    [[nodiscard]] virtual ExchangeStep timeUp(juce::int64 nowMs) = 0;
    /** The exchange is to end at once, for cause; what is under way is not waited for. */
    [[nodiscard]] virtual ExchangeStep stop(juce::int64 nowMs, StopCause cause) = 0;
};

} // namespace Quorvel::ZEPH
