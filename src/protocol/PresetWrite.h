#pragma once

#include "ExchangeSequence.h"
#include "OwedAnswers.h"
#include "WriteAnswer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>
#include <vector>

namespace Quorvel::ZEPH
{

/**
    Stores one preset into its slots, as a sequence of events with no MIDI, clock or thread of its own: the driver
    hands in what happened (a message taken by the MIDI driver, an answer, a time-up) with its time, and sends what
    each step asks for.

    The messages, in wire order: the modality request that opens the preset (left out when the preset's window is
    already open), the pattern blocks from the highest down (two in flight at most), the modality request before
    the kit, the kit write, and the modality request that closes the preset. The answers name no block, so each
    answer is credited to the oldest message of its command that was handed to the driver before the answer
    arrived and has no answer yet; an answer with no such message is a surplus (a duplicate), dropped. A message
    goes out only once every one before it is credited (but for the two blocks in flight), so when the closing
    modality request is answered every message of this attempt has been: the preset is stored only then, with no
    refusal seen since its window opened. Which message an answer pays is the ledger's to say (OwedAnswers): the
    upload's, across attempts, so that answers an earlier, failed attempt still owes are credited to it before they
    reach this one (UploadPlan), or, for a preset written on its own, one of its own.
*/
class PresetWrite
{
public:
    /** Where in the preset something happened, in the order the exchanges go out; none where no exchange is
        meant (an upload that was stopped, or stored everything). */
    enum class Exchange
    {
        none,
        openingModality,
        patternBlock,
        kitModality,
        kitWrite,
        closingModality
    };

    /** How the preset ended. */
    struct Outcome
    {
        enum class Kind
        {
            /** Every message credited, no refusal, and the closing modality request answered. */
            stored,
            /** An awaited answer did not come within its bound. */
            notConfirmed,
            /** The device refused a message. */
            refused
        };

        Kind kind = Kind::stored;
        Exchange exchange = Exchange::closingModality;
        /** The pattern block, for Exchange::patternBlock; -1 otherwise. */
        int block = -1;
        /** The arrival number of the answer that closed the preset: the next preset's window opens with it. */
        juce::uint64 closingArrival = 0;
    };

    /** What the plan does after an event: a sequence's step, and what the preset reports. */
    struct Step : SequenceStep
    {
        /** Set once, when the preset has ended. */
        std::optional<Outcome> outcome;
        /** How long the answer credited by this event took, for learning the device's pace. */
        std::optional<int> answerMs;
        /** The event was an answer with no message to credit: a duplicate, dropped. */
        bool surplus = false;
    };

    /** Blocks never have more than this many handed out and not yet credited. */
    static constexpr int blocksInFlight = 2;

    /**
        slot: the pattern and kit slot; blocks: the pattern's blocks (block i at index i; may be empty); kit: the kit
        record. firstId: the id of the first message (the rest follow one by one). openedBy: the arrival number of
        the answer that opened this preset's window (the previous preset's closing answer, or a resynchronisation's),
        or nothing to open it with a modality request of its own. boundMs: the longest wait for one answer.
    */
    PresetWrite(int slot, juce::Array<juce::MemoryBlock> blocks, juce::MemoryBlock kit, int firstId,
                std::optional<juce::uint64> openedBy, int boundMs);

    /** The first messages. */
    Step start(juce::int64 nowMs);
    /** The MIDI driver is about to take message id; mark: how many messages had arrived from the device then. */
    Step handedOver(int id, juce::uint64 mark, juce::int64 nowMs);
    /** A payload from the device (after the header, without F7) arrived as number arrival; the preset's own ledger
        says which of its messages it pays. */
    Step answer(const juce::uint8* payload, size_t size, juce::uint64 arrival, juce::int64 nowMs);
    /** The same, with the message it pays already credited by the upload's ledger: paid, one of this preset's, or
        nothing (a surplus, or a refusal that pays no debt). */
    Step answerPaying(const juce::uint8* payload, size_t size, std::optional<int> paid, juce::uint64 arrival,
                      juce::int64 nowMs);
    /** The deadline of the last step has passed. */
    Step timeUp(juce::int64 nowMs);
    /** An answer came and was credited to a message outside this preset (one of a failed attempt): the next
        answer could come only after it, so the bound of the one awaited runs from now. */
    Step answeredElsewhere(juce::int64 nowMs);

    /** Whether id is one of this preset's messages. */
    [[nodiscard]] bool owns(int id) const noexcept;
    /** The command of message id, one of this preset's. */
    [[nodiscard]] int commandOf(int id) const noexcept { return messages[static_cast<size_t>(id - firstId)].command; }
    /** The id after this preset's last message. */
    [[nodiscard]] int endId() const noexcept { return firstId + static_cast<int>(messages.size()); }
    [[nodiscard]] bool hasEnded() const noexcept { return ended; }
    [[nodiscard]] int getSlot() const noexcept { return slot; }

private:
    struct Message
    {
        juce::MidiMessage midi;
        int command = 0;
        Exchange exchange = Exchange::openingModality;
        int block = -1;
        bool sent = false, handedOver = false, credited = false;
        juce::uint64 mark = 0;
        juce::int64 sentAt = 0, handedAt = 0;
    };

    Step next(juce::int64 nowMs);
    Step end(Outcome outcome);
    [[nodiscard]] bool maySend(size_t index) const;
    [[nodiscard]] Message* oldestAwaited();
    [[nodiscard]] Outcome failureAt(const Message& message, Outcome::Kind kind) const;

    const int slot;
    const int firstId;
    const int boundMs;
    std::vector<Message> messages;
    size_t nextToSend = 0;
    /** Answers arriving after this number fall in the preset's window; unset until the window opens. */
    std::optional<juce::uint64> windowOpen;
    /** The debts of this preset's messages, for a preset written on its own. */
    OwedAnswers ownLedger;
    juce::int64 lastCreditAt = 0;
    bool ended = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetWrite)
};

} // namespace Quorvel::ZEPH
