/*
 * Keeps a queue of messages still waiting for an answer. owe appends to it, so callers must report
 * hand-overs in time order for the front to be the oldest. A debt leaves by payment (credit), by
 * silence (forgive) or by id range (cancel), and only the last two raise givenUp.
 */
#include "OwedAnswers.h"

#include <algorithm>

namespace Quorvel::ZEPH
{

void OwedAnswers::owe(int id, int command, juce::uint64 mark, juce::int64 nowMs)
{
    debts.push_back({id, command, mark, nowMs});
}

std::optional<OwedAnswers::Debt> OwedAnswers::credit(int command, juce::uint64 arrival)
{
    // The comparison is strict because mark counts what had already arrived: with mark 7, arrival
    // 7 came before the hand-over and cannot pay, while 8 can.
    const auto found = std::find_if(debts.begin(), debts.end(),
                                    [=](const Debt& debt) { return debt.command == command && debt.mark < arrival; });
    if (found == debts.end())
        return std::nullopt;
    const auto paid = *found;
    debts.erase(found);
    return paid;
}

int OwedAnswers::forgive(juce::int64 nowMs, juce::int64 lastAnswerAt, int spellMs, int countFrom)
{
    int counted = 0;
    const auto unpaid = [&](const Debt& debt)
    {
        // Handed over at 1000 with the last answer at 1500 and a spell of 2000, a debt is given up
        // from 3500 on.
        const bool given = std::max(debt.handedAt, lastAnswerAt) + spellMs <= nowMs;
        counted += given && debt.id >= countFrom ? 1 : 0;
        givenUp += given ? 1 : 0;
        return given;
    };
    debts.erase(std::remove_if(debts.begin(), debts.end(), unpaid), debts.end());
    return counted;
}

std::optional<juce::int64> OwedAnswers::nextForgiveness(juce::int64 lastAnswerAt, int spellMs) const
{
    if (debts.empty())
        return std::nullopt;
    // Debts are kept in hand-over order, so the first is forgiven first.
    return std::max(debts.front().handedAt, lastAnswerAt) + spellMs;
}

void OwedAnswers::cancel(int firstId, int lastId)
{
    const auto cancelled = std::remove_if(debts.begin(), debts.end(),
                                          [=](const Debt& debt) { return debt.id >= firstId && debt.id <= lastId; });
    // Counted before the erase, which invalidates the iterator.
    givenUp += static_cast<int>(std::distance(cancelled, debts.end()));
    debts.erase(cancelled, debts.end());
}

bool OwedAnswers::owesFrom(int firstId) const noexcept
{
    return std::any_of(debts.begin(), debts.end(), [firstId](const Debt& debt) { return debt.id >= firstId; });
}

} // namespace Quorvel::ZEPH
