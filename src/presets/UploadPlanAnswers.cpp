#include "UploadPlan.h"

#include <protocol/DeviceProtocol.h>
#include <protocol/WriteAnswer.h>

// What the device's answers do to the upload: each is credited to what the device owes, and tells the preset, a
// failed attempt or a retry's wait what came.
namespace Quorvel::Products::ZEPH
{
using Quorvel::ZEPH::PresetWrite;

UploadPlan::Step UploadPlan::answer(const juce::uint8* payload, size_t size, juce::uint64 arrival, juce::int64 nowMs)
{
    if (phase == Phase::ended)
        return {};
    lastHeardAt = nowMs;
    heardSinceFailure = true;
    const auto reply = Quorvel::ZEPH::WriteAnswer::read(payload, size);
    // A write's answer that follows the one before it sooner than the device ever works through a write may be a
    // copy of it (a merge, a flaky interface), or two real answers that a driver handed on together: it is
    // credited as any other, and the preset is in doubt, so that a copy cannot put a later write's answer in the
    // place of its own unseen. The arrival numbers alone tell what was handed over before an answer: the stamps
    // of the two come from different threads.
    const bool isWrite = reply.has_value() && reply->command == Quorvel::ZEPH::Command::writeSlot;
    const bool copy = isWrite && lastWriteCreditAt.has_value() && nowMs - *lastWriteCreditAt < pace.creditGapMs();
    const auto debt = reply.has_value() ? owed.credit(reply->command, arrival) : std::nullopt;
    if (reply.has_value())
        lastAnswerAt = nowMs;
    if (debt.has_value())
    {
        // An answer that comes far sooner after its message went out than the device has ever answered is not that
        // message's own: a copy of an earlier one (of either command) has put the count a message ahead.
        const auto took = static_cast<int>(nowMs - debt->handedAt);
        if (quickestAnswerMs.has_value() && took * 2 < *quickestAnswerMs &&
            *quickestAnswerMs - took > UploadPace::clockGrainMs)
            presetInDoubt = true;
        else
            quickestAnswerMs = juce::jmin(took, quickestAnswerMs.value_or(took));
        if (debt->command == Quorvel::ZEPH::Command::setModality)
        {
            closingAnswerMs = took;
            closingHandedAt = debt->handedAt;
        }
    }
    if (isWrite && debt.has_value())
    {
        if (copy)
            presetInDoubt = true;
        else if (phase == Phase::storing && write->owns(debt->id))
            pace.noteWriteAnswer(static_cast<int>(nowMs - debt->handedAt));
        if (!copy && lastWriteCreditAt.has_value())
            pace.noteWriteSpacing(static_cast<int>(nowMs - *lastWriteCreditAt));
        lastWriteCreditAt = nowMs;
        lastWriteHandedAt = debt->handedAt;
    }
    // A write's answer with nothing to credit it to: the count may be a message ahead. While the preset settles,
    // it fails the preset: its closing answer may have come before its kit write's.
    if (isWrite && !debt.has_value() && (phase == Phase::storing || phase == Phase::settling))
    {
        presetInDoubt = true;
        if (phase == Phase::settling)
        {
            surplusAnswers += reply->accepted ? 1 : 0;
            return presetFailed(
                {reply->accepted ? PresetWrite::Outcome::Kind::notConfirmed : PresetWrite::Outcome::Kind::refused,
                 PresetWrite::Exchange::kitWrite},
                nowMs);
        }
    }

    if (phase == Phase::storing && (!debt.has_value() || write->owns(debt->id)))
    {
        // The preset's own answer, or one with nothing owed to credit it to: the preset tells which.
        if (debt.has_value())
            lastCreditAt = nowMs;
        return fromPreset(write->answerPaying(payload, size,
                                              debt.has_value() ? std::optional<int>(debt->id) : std::nullopt, arrival,
                                              nowMs),
                          nowMs);
    }
    if (debt.has_value())
        return owedAnswerPaid(*debt, reply->accepted, arrival, nowMs);

    Step step;
    if (reply.has_value())
    {
        ++surplusAnswers;
        step.surplus = true;
    }
    if (phase == Phase::quiet)
        step.newDeadline = quietUntil();
    return step;
}

UploadPlan::Step UploadPlan::owedAnswerPaid(const Quorvel::ZEPH::OwedAnswers::Debt& debt, bool accepted,
                                            juce::uint64 arrival, juce::int64 nowMs)
{
    pace.note(static_cast<int>(nowMs - juce::jmax(debt.handedAt, lastCreditAt)));
    lastCreditAt = nowMs;
    if (phase == Phase::resynchronising && debt.id >= firstBarrierId)
    {
        if (!accepted)
            return finish(failure);
        // The device answers again. Its other modality requests of this wait are no longer owed: one that went
        // unheard would otherwise take the retry's own modality answer, and one answered late can only be taken
        // for a later modality request, which stores nothing.
        owed.cancel(firstBarrierId, barrierId);
        return startPreset(arrival, nowMs);
    }
    // The answer of an attempt that has already failed: dropped, whatever it says.
    if (!accepted)
        ++lateRefusals;
    Step step;
    switch (phase)
    {
    case Phase::storing:
        return fromPreset(write->answeredElsewhere(nowMs), nowMs);
    case Phase::settling:
        return settle(nowMs);
    case Phase::quiet:
        step.newDeadline = quietUntil();
        break;
    case Phase::resynchronising:
    case Phase::ended:
        break;
    }
    return step;
}

} // namespace Quorvel::Products::ZEPH
