#pragma once

#include <juce_core/juce_core.h>

#include <deque>
#include <optional>

namespace Quorvel::ZEPH
{

/**
    The answers the device still owes. Every message handed to the MIDI driver owes one answer of its command until
    an answer is credited to it, whatever became of the attempt it was part of: a time-up ends an attempt, not its
    debts. An answer is credited to the oldest debt of its command handed over before the answer arrived, so a
    late answer to a failed attempt is taken for what it is and not for the answer to a later message.

    A debt also ends when the device could no longer pay it: once no answer at all has come for a quiet spell
    (the caller's rule), from the later of its hand-over and the last answer.
*/
class OwedAnswers
{
public:
    /** One message that has no answer yet. */
    struct Debt
    {
        int id = 0;
        int command = 0;
        /** How many messages had arrived from the device when the driver took it. */
        juce::uint64 mark = 0;
        juce::int64 handedAt = 0;
    };

    /** Message id, of command, was taken by the driver when mark messages had arrived. */
    void owe(int id, int command, juce::uint64 mark, juce::int64 nowMs);

    /** Credits an answer of command, arrived as number arrival, to the oldest debt it can pay (handed over before
        the answer arrived), and ends that debt; nothing when there is none (a surplus). */
    std::optional<Debt> credit(int command, juce::uint64 arrival);

    /** Ends the debts that a quiet spell of spellMs since the last answer (at lastAnswerAt) has left unpaid;
        returns how many of them were of messages from id countFrom on. */
    int forgive(juce::int64 nowMs, juce::int64 lastAnswerAt, int spellMs, int countFrom = 0);
    /** When the first debt would be forgiven, if no answer comes first; nothing while none is owed. */
    [[nodiscard]] std::optional<juce::int64> nextForgiveness(juce::int64 lastAnswerAt, int spellMs) const;

    /** Ends the debts of messages firstId to lastId, paid or not. */
    void cancel(int firstId, int lastId);

    /** Whether any message from id firstId on still owes its answer. */
    [[nodiscard]] bool owesFrom(int firstId) const noexcept;
    [[nodiscard]] bool isEmpty() const noexcept { return debts.empty(); }
    /** How many debts have ended unpaid (forgiven or cancelled): answers that may yet come, with nothing to pay. */
    [[nodiscard]] int givenUpCount() const noexcept { return givenUp; }

private:
    std::deque<Debt> debts; // in hand-over order
    int givenUp = 0;
};

} // namespace Quorvel::ZEPH
