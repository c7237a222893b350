#pragma once

#include "ExchangeSequence.h"

#include <functional>
#include <vector>

namespace Quorvel::ZEPH
{

/**
    Reads the kits in the slots an upload is about to replace, so that they can be kept: the kit the device plays
    first, then for each slot a selection and a read of the kit it then plays, and at the end the owner's kit
    selected again. A read that is refused or not answered within its bound is asked again, up to retries times.

    The answers name no slot. A read that shows a kit already seen (the one played first, or an earlier slot's) may
    be a copy of an earlier answer or a late one: the sequence then waits for twice the slowest answer so far, and an
    answer in that time is the slot's own. A device that showed only the kit played first, for every slot but the
    owner's, is taken not to play the kits it is asked for: nothing could be kept.
*/
class KitBackupRead final : public ExchangeSequence
{
public:
    /** One slot and the kit record read from it. */
    struct Kit
    {
        int slot = 0;
        juce::MemoryBlock record;
    };

    /** How the reads ended. */
    enum class Outcome
    {
        underWay,
        /** Every slot was read. */
        read,
        /** The device did not play the kits when asked. */
        notShown,
        /** A read stayed refused or unanswered. */
        unanswered,
        /** Stopped before the end. */
        stopped
    };

    /** slots: in the order to read them; ownerKit: the kit selected again at the end (none when 0); boundMs: the
        wait for one read's answer; progress, when given: slots read so far and of how many, on the driver's
        thread. */
    KitBackupRead(std::vector<int> slots, int ownerKit, int retries, int boundMs,
                  std::function<void(int, int)> progress = {});

    ExchangeStep start(juce::int64 nowMs) override;
    ExchangeStep handedOver(int id, juce::uint64 mark, juce::int64 nowMs) override;
    ExchangeStep answer(const juce::uint8* payload, size_t size, juce::uint64 arrival, juce::int64 nowMs) override;
    /** The read never goes out: it counts as unanswered at once. */
    ExchangeStep dropped(int id, juce::int64 nowMs) override;
    ExchangeStep timeUp(juce::int64 nowMs) override;
    ExchangeStep stop(juce::int64 nowMs, StopCause cause) override;

    [[nodiscard]] Outcome getOutcome() const noexcept { return outcome; }
    /** The kits read, in the order of the slots, once the outcome is read. */
    [[nodiscard]] const std::vector<Kit>& getKits() const noexcept { return kits; }
    /** The slot whose read stayed unanswered. */
    [[nodiscard]] int getUnansweredSlot() const noexcept { return unansweredSlot; }

private:
    /** Asks for the kit of the slot under way (the one played, before the first slot). */
    ExchangeStep ask(juce::int64 nowMs);
    /** Takes kit as the slot's own and asks for the next one. */
    ExchangeStep keep(juce::MemoryBlock kit, juce::int64 nowMs);
    ExchangeStep end(Outcome how);
    /** Nothing to send: the wait goes on to its deadline. */
    [[nodiscard]] ExchangeStep waitOn() const;
    [[nodiscard]] bool seenBefore(const juce::MemoryBlock& kit) const;
    [[nodiscard]] juce::int64 settleMs() const;

    const std::vector<int> slots;
    const int ownerKit, retries, boundMs;
    const std::function<void(int, int)> progress;
    /** The slot under way; -1 while the kit played first is read. */
    int index = -1;
    int attempt = 0, nextId = 1, readId = 0;
    juce::MemoryBlock playedFirst;
    std::vector<Kit> kits;
    /** A kit seen before, while the sequence waits whether the slot's own answer is still to come. */
    std::optional<juce::MemoryBlock> candidate;
    /** When the latest read went out, and how many messages had arrived then. */
    std::optional<juce::uint64> readMark;
    juce::int64 readHandedAt = 0;
    /** The deadline every step restates: the read's bound, or the wait for its own answer. */
    std::optional<juce::int64> due;
    int slowestAnswerMs = 0, unansweredSlot = 0;
    Outcome outcome = Outcome::underWay;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KitBackupRead)
};

} // namespace Quorvel::ZEPH
