#pragma once

#include "ExchangeSequence.h"

#include <functional>
#include <optional>
#include <vector>

namespace Quorvel::ZEPH
{

/**
    Reads what kit slots hold, proving each read is of the slot asked for, as a sequence of events with no MIDI,
    clock or thread of its own. Both the keeping of the owner's kits and the read-back of the kits written stand on
    it; each keeps only its own policy over what it returns.

    A selection (33) has no answer, so it is proved by the identity (14), which names the kit the device plays: for
    each slot a round of selection, kit read (37 00 00) and identity. The device answers in order, so the read
    counts only when the identity after it names the slot: the read came after the selection, and no other kit was
    chosen in between. An identity that still names the kit played before is asked again, for a while, and then the
    selection; one that names a third kit (the knob turned) has the slot selected again at once; a slot the device
    never names cannot be selected. Before the first slot the device's own kit is learnt the same way (its kit,
    which may be an edit not stored, and its identity), and at the end that kit is selected again until the
    identity names it.

    A device may name a kit before it has loaded it, so a read that shows the kit played before the selection, or
    one seen earlier, proves nothing yet: it is read again until two reads agree, and a read that shows the kit
    played before, until the device has had as long to load as the longest load seen so far, twice over (or, before
    any load was seen, the floor in Timeouts.h). Answers name no slot, so a copy of an earlier answer is told the
    same way.
*/
class KitSlotReads final : public ExchangeSequence
{
public:
    /** What a slot's reads found. */
    struct SlotRead
    {
        enum class Kind
        {
            /** The record is the slot's, proved. */
            read,
            /** The device never named the slot after it was selected. */
            notSelectable,
            /** The device did not answer, through the retries. */
            unanswered
        };

        int slot = 0;
        Kind kind = Kind::unanswered;
        /** For read: the slot's kit record. */
        juce::MemoryBlock record;
    };

    /** How the reads ended. */
    enum class Ending
    {
        underWay,
        /** Every slot was tried; each says what it found. */
        finished,
        /** The device did not say which kit it plays: nothing could be read. */
        unanswered,
        /** The device's identity does not name the kit it plays, so no read can be proved. */
        unprovable,
        stopped
    };

    /** slots: in the order to read them; retries: further attempts at a round that is refused or unanswered;
        boundMs: the wait for a round's answers; progress, when given: slots done so far and of how many, on the
        driver's thread. */
    KitSlotReads(std::vector<int> slots, int retries, int boundMs, std::function<void(int, int)> progress = {});

    ExchangeStep start(juce::int64 nowMs) override;
    ExchangeStep handedOver(int id, juce::uint64 mark, juce::int64 nowMs) override;
    ExchangeStep answer(const juce::uint8* payload, size_t size, juce::uint64 arrival, juce::int64 nowMs) override;
    /** A message that never goes out leaves its round unanswered at once. */
    ExchangeStep dropped(int id, juce::int64 nowMs) override;
    ExchangeStep timeUp(juce::int64 nowMs) override;
    ExchangeStep stop(juce::int64 nowMs, StopCause cause) override;

    [[nodiscard]] Ending getEnding() const noexcept { return ending; }
    /** Each slot tried, in the order given, once the reads have finished. */
    [[nodiscard]] const std::vector<SlotRead>& getSlots() const noexcept { return done; }
    /** The kit the device played before the first selection (0 until known). */
    [[nodiscard]] int getPlayedKit() const noexcept { return playedKit; }
    /** What the device played then: the kit in its edit buffer, which may be an edit not stored. */
    [[nodiscard]] const juce::MemoryBlock& getPlayedRecord() const noexcept { return playedRecord; }
    /** Whether the device was seen to play its kit again at the end. */
    [[nodiscard]] bool playsItsKitAgain() const noexcept { return ownerBack; }
    /** Whether any slot other than the one played was shown: the device takes selections. */
    [[nodiscard]] bool takesSelections() const;
    /** Whether the device was seen not to take selections: slots other than the one played were tried, and none
        could be selected. */
    [[nodiscard]] bool refusesSelections() const;

private:
    enum class Phase
    {
        played,
        slot,
        owner
    };

    /** The answers of the round under way, in the order they must come. */
    struct Round
    {
        int selectId = 0, readId = 0, probeId = 0;
        std::optional<juce::uint64> readMark, probeMark;
        std::optional<juce::MemoryBlock> kit;
        std::optional<int> named;
    };

    /** Sends a round: the selection of kit (none when 0), unless only the selection is to be proved the read, and
        the identity. */
    ExchangeStep send(int kit, bool withRead, juce::int64 nowMs);
    /** Starts the slot under way (or the owner's kit again, once every slot is done). */
    ExchangeStep beginSlot(juce::int64 nowMs);
    /** Once a round has its answers: what they prove. */
    ExchangeStep settle(juce::int64 nowMs);
    ExchangeStep settleSlot(int named, juce::int64 nowMs);
    /** The slot is done; on to the next. */
    ExchangeStep finishSlot(SlotRead::Kind kind, juce::MemoryBlock record, juce::int64 nowMs);
    /** The round failed (refused, or its answers did not come). */
    ExchangeStep roundFailed(juce::int64 nowMs);
    /** The device is asked again after a short pause, without a new selection. */
    ExchangeStep pollAgain(juce::int64 nowMs);
    ExchangeStep end(Ending how);
    [[nodiscard]] ExchangeStep waitOn() const;
    [[nodiscard]] bool seenBefore(const juce::MemoryBlock& kit) const;
    [[nodiscard]] juce::int64 loadWaitMs() const;
    [[nodiscard]] int slotUnderWay() const;

    const std::vector<int> slots;
    /** The order they are read in: the slot played goes last. */
    std::vector<int> order;
    const int retries, boundMs;
    const std::function<void(int, int)> progress;
    Phase phase = Phase::played;
    size_t index = 0;
    int nextId = 1, attempt = 0, selections = 0, unselectableRun = 0, unansweredRun = 0;
    Round round;
    /** When the slot's selection went out, and the read the slot showed last. */
    juce::int64 selectedAt = 0;
    std::optional<juce::MemoryBlock> lastRead;
    /** The kit the device played before the slot under way was selected. */
    juce::MemoryBlock before;
    int playedKit = 0;
    juce::MemoryBlock playedRecord;
    juce::int64 longestLoadMs = 0;
    bool loadSeen = false, ownerBack = false;
    /** The kit the device named before the slot under way was selected; none after a silence. */
    std::optional<int> namedBefore;
    /** False after a slot stayed unanswered: the device may or may not have loaded it. */
    bool beforeKnown = true;
    /** A pause before the device is asked again, and the bound on the round's answers. */
    std::optional<juce::int64> pollAt;
    juce::int64 due = 0;
    std::vector<SlotRead> done;
    Ending ending = Ending::underWay;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KitSlotReads)
};

} // namespace Quorvel::ZEPH
