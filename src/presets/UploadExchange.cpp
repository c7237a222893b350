/*
 * Runs an upload as a sequence of events, without waiting or sending itself: each call takes one
 * event and returns the messages to send, the deadline now in force and whether all is over.
 * Events go to the plan first; if it succeeds and a read-back was requested, they go to the kit
 * reads, and a non-null reading marks that second phase. apply() turns the plan's steps into
 * reports and results, fromReadBack() does so for the reads, and both phases end in complete().
 * start() has to come first, as it takes the count that later stalls are measured against.
 */
#include "UploadExchange.h"
#include "Timeouts.h"

#include <protocol/Timeouts.h>

#include <algorithm>

namespace Quorvel::Products::ZEPH
{

namespace
{
/** The ids of the read-back's messages, apart from the plan's. */
constexpr int readBackIds = 1 << 30;
} // namespace

// The plan is used without a null check from start() on, so it must be present. Without kitsToRead
// the upload ends as soon as the plan does.
UploadExchange::UploadExchange(Output deviceOutput, std::unique_ptr<UploadPlan> toRun, Reports toTell,
                               std::optional<ReadBack> kitsToRead)
    : output(std::move(deviceOutput))
    , plan(std::move(toRun))
    , reports(std::move(toTell))
    , readBack(std::move(kitsToRead))
{
}

UploadExchange::ExchangeStep UploadExchange::start(juce::int64 nowMs)
{
    // Outputs that got stuck before this upload must not be blamed for its failures, so only a
    // change from this count matters.
    stuckOutputsSeen = output.stuckCount();
    return apply(plan->start(nowMs), nowMs);
}

UploadExchange::ExchangeStep UploadExchange::handedOver(int id, juce::uint64 mark, juce::int64 nowMs)
{
    // The upload's own messages can still be reported after the read-back has begun. Ids tell them
    // apart: 1073741827 is the read-back's message 3, while an id below 1073741824 is the plan's
    // and changes nothing any more.
    if (reading != nullptr)
        return id >= readBackIds ? fromReadBack(reading->handedOver(id - readBackIds, mark, nowMs)) : readBackWaits();
    return apply(plan->handedOver(id, mark, nowMs), nowMs);
}

UploadExchange::ExchangeStep UploadExchange::answer(const juce::uint8* payload, size_t size, juce::uint64 arrival,
                                                    juce::int64 nowMs)
{
    // An answer carries no message id, so the phase alone decides who gets it.
    if (reading != nullptr)
        return fromReadBack(reading->answer(payload, size, arrival, nowMs));
    return apply(plan->answer(payload, size, arrival, nowMs), nowMs);
}

UploadExchange::ExchangeStep UploadExchange::dropped(int id, juce::int64 nowMs)
{
    if (reading != nullptr)
        return id >= readBackIds ? fromReadBack(reading->dropped(id - readBackIds, nowMs)) : readBackWaits();
    // The plan is not told of a dropped message; the empty step just returns the deadline that
    // already stands.
    return apply({}, nowMs);
}

UploadExchange::ExchangeStep UploadExchange::timeUp(juce::int64 nowMs)
{
    if (reading != nullptr)
        return fromReadBack(reading->timeUp(nowMs));
    return apply(plan->timeUp(nowMs), nowMs);
}

UploadExchange::ExchangeStep UploadExchange::stop(juce::int64 nowMs, Quorvel::ZEPH::StopCause cause)
{
    // A stop during the read-back ends at the first kit not yet proved: what it did not read is not counted.
    if (reading != nullptr)
    {
        using Kind = Quorvel::ZEPH::KitSlotReads::SlotRead::Kind;
        // A kit is proved once it was read and equals what was written. With presets 1, 2 and 3
        // stored and only 1 and 3 proved, the stop is placed at 2, storedPresets becomes 1 and 3,
        // kitsUnchecked holds 2 and kitsMatched is 2.
        juce::Array<int> proved;
        for (const auto& read : reading->getSlots())
            if (read.kind == Kind::read && read.record == readBack->written(read.slot))
                proved.add(read.slot);
        for (const int preset : storedResult.storedPresets)
            if (!proved.contains(preset))
            {
                auto stopped = UploadResult::stop(preset, cause);
                stopped.storedPresets = proved;
                for (const int unproved : storedResult.storedPresets)
                    if (!proved.contains(unproved))
                        stopped.kitsUnchecked.add(unproved);
                stopped.kitsMatched = proved.size();
                complete(stopped);
                break;
            }
        // Reached without a result when every stored kit was already proved; the stop then came
        // too late to matter and the usual judgement applies. It needs reading, which is therefore
        // released afterwards.
        if (!completed)
            complete(judgeReadBack());
        reading.reset();
        ExchangeStep ended;
        ended.ended = true;
        return ended;
    }
    return apply(plan->stop(nowMs, cause), nowMs);
}

UploadExchange::ExchangeStep UploadExchange::startReadBack(UploadResult stored, juce::int64 nowMs)
{
    // Kept for the whole read-back, since the final judgement starts from it and corrects it.
    storedResult = std::move(stored);
    std::vector<int> slots(storedResult.storedPresets.begin(), storedResult.storedPresets.end());
    reading = std::make_unique<Quorvel::ZEPH::KitSlotReads>(std::move(slots), UploadPlan::defaultRetries,
                                                            Quorvel::ZEPH::Timeouts::exchangeMs, reports.checking);
    if (reports.checking)
        reports.checking(0, storedResult.storedPresets.size());
    return fromReadBack(reading->start(nowMs));
}

UploadExchange::ExchangeStep UploadExchange::fromReadBack(ExchangeStep step)
{
    ExchangeStep out;
    // Shifts the ids out of the plan's range; handedOver() and dropped() subtract the same amount
    // on the way back.
    for (auto& message : step.send)
        out.send.push_back({message.id + readBackIds, std::move(message.message)});
    // Taken over even when empty, unlike in apply(), so each step of the reads has to name its
    // deadline in full.
    deadline = step.deadline;
    if (step.ended && reading != nullptr)
    {
        // Judged before reading is released, because the slots are looked up there; the completion
        // report then runs with the read-back already gone.
        const auto result = judgeReadBack();
        reading.reset();
        complete(result);
    }
    out.deadline = completed ? std::nullopt : step.deadline;
    out.ended = completed;
    return out;
}

UploadExchange::ExchangeStep UploadExchange::readBackWaits() const
{
    // An event of the upload's own, after its end: the read-back's deadline stands.
    ExchangeStep out;
    out.deadline = deadline;
    return out;
}

UploadResult UploadExchange::judgeReadBack() const
{
    using Kind = Quorvel::ZEPH::KitSlotReads::SlotRead::Kind;
    using Ending = Quorvel::ZEPH::KitSlotReads::Ending;
    auto result = storedResult;
    // A device that shows no kit at all, seen not to take selections, proves nothing and hides nothing: the count
    // stands. Every other kit counts only once it was read from its slot.
    if (reading->getEnding() == Ending::unprovable ||
        (reading->getEnding() == Ending::finished && reading->refusesSelections()))
    {
        result.kitCheck = UploadResult::KitCheck::notShown;
        return result;
    }
    // Each stored preset falls into exactly one group: matched, differing, or unchecked when its
    // slot is absent or was not read.
    juce::Array<int> differing, unchecked;
    int matched = 0;
    for (const int preset : storedResult.storedPresets)
    {
        const auto& reads = reading->getSlots();
        const auto found =
            std::find_if(reads.begin(), reads.end(), [preset](const auto& read) { return read.slot == preset; });
        if (found == reads.end() || found->kind != Kind::read)
            unchecked.add(preset);
        else if (found->record == readBack->written(preset))
            ++matched;
        else
            differing.add(preset);
    }
    result.kitsMatched = matched;
    if (differing.isEmpty() && unchecked.isEmpty())
    {
        result.kitCheck = UploadResult::KitCheck::matched;
        return result;
    }
    // The first preset that is not proved is where the upload failed, so that a resume stores it again.
    const bool differs = !differing.isEmpty() && (unchecked.isEmpty() || differing[0] < unchecked[0]);
    // With 5 differing and 3 unchecked, the failure is placed at 3 as kitUnchecked; with 2
    // differing and 3 unchecked, at 2 as kitDiffers. Comparing the first entries finds the lowest
    // preset only while storedPresets is in ascending order.
    auto failed =
        UploadResult::failure(differs ? differing[0] : unchecked[0], UploadResult::Exchange::kitWrite, -1,
                              differs ? UploadResult::Ending::kitDiffers : UploadResult::Ending::kitUnchecked);
    failed.storedPresets = result.storedPresets;
    for (const int preset : differing)
        failed.storedPresets.removeFirstMatchingValue(preset);
    for (const int preset : unchecked)
        failed.storedPresets.removeFirstMatchingValue(preset);
    failed.kitsDiffering = differing;
    failed.kitsUnchecked = unchecked;
    // failure() makes a new result, so whatever the upload had counted must be copied over by
    // hand; a field added to UploadResult that should survive a failed check needs a line here
    // too.
    failed.surplusAnswers = result.surplusAnswers;
    failed.lateRefusals = result.lateRefusals;
    failed.kitsMatched = matched;
    return failed;
}

void UploadExchange::complete(UploadResult result)
{
    completed = true;
    deadline.reset();
    if (reports.completion)
        reports.completion(result);
}

UploadExchange::ExchangeStep UploadExchange::apply(UploadPlan::Step step, juce::int64 nowMs)
{
    ExchangeStep out;
    out.send = std::move(step.send);
    // The plan names a deadline only when it changes one.
    if (step.newDeadline.has_value())
        deadline = step.newDeadline;

    if (step.stored.has_value())
    {
        // A preset was stored, so earlier trouble with the output is settled and a later failure
        // is measured from here.
        stuckOutputsSeen = output.stuckCount();
        if (reports.stored)
            reports.stored(*step.stored);
        if (reports.progress)
            reports.progress(step.progress);
    }
    if (step.retrying.has_value())
    {
        if (tell(*step.retrying))
        {
            // Retrying is pointless while the driver takes nothing, so the plan is told and its
            // reply replaces the retry, which is not reported. Messages already collected keep
            // their place in front.
            auto stalled = apply(plan->outputStalled(nowMs), nowMs);
            stalled.send.insert(stalled.send.begin(), out.send.begin(), out.send.end());
            return stalled;
        }
        if (reports.retrying)
            reports.retrying(*step.retrying, step.attempt);
    }
    if (step.finished.has_value())
    {
        deadline.reset();
        // Corrects the ending inside the step before anyone sees it; the return value matters only
        // for a retry.
        tell(*step.finished);
        if (step.finished->succeeded() && readBack.has_value() && !step.finished->storedPresets.isEmpty())
        {
            auto reads = startReadBack(*step.finished, nowMs);
            // The plan's last messages go out before the first read request.
            reads.send.insert(reads.send.begin(), out.send.begin(), out.send.end());
            return reads;
        }
        complete(*step.finished);
    }
    out.deadline = deadline;
    out.ended = completed;
    return out;
}

bool UploadExchange::tell(UploadResult& result) const
{
    // A message the driver never took fails like one the device never answered; the result tells them apart, as
    // they call for different remedies. Ports that are gone explain a stalled driver too, so they come first.
    using Ending = UploadResult::Ending;
    if (result.succeeded() || result.wasStopped())
        return false;
    // Three signs count as a stall: the plan says so itself, a send has been under way for 500 ms,
    // or the stuck count has changed since the start or the last stored preset.
    const bool stalled = result.ending == Ending::driverStalled ||
                         output.isStalled(Quorvel::Products::ZEPH::UploadTimeouts::stalledSendMs) ||
                         output.stuckCount() != stuckOutputsSeen;
    if (output.portsOpen && !output.portsOpen())
        result.ending = Ending::portsGone;
    else if (stalled)
        result.ending = Ending::driverStalled;
    // Stays true even where the ending became portsGone, so apply() gives up the retry in that
    // case too. Closed ports without a stall return false, and the retry goes ahead.
    return stalled;
}

} // namespace Quorvel::Products::ZEPH
