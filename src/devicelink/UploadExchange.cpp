/*
 * Passes an upload's events to its plan and answers the caller with an ExchangeStep: what to send,
 * the deadline in force and whether the upload has ended. The event methods go through apply(),
 * which makes the reports on the caller's thread but leaves the sending to the caller.
 */
#include "UploadExchange.h"

#include "ZEPHAudioProcessor.h"

namespace Quorvel::ZEPH
{

UploadExchange::UploadExchange(ZEPHAudioProcessor& owner, std::unique_ptr<Quorvel::Products::ZEPH::UploadPlan> toRun,
                               Reports toTell)
    : hub(owner)
    , plan(std::move(toRun))
    , reports(std::move(toTell))
{
}

ExchangeStep UploadExchange::start(juce::int64 nowMs)
{
    stuckOutputsSeen = hub.getStuckOutputCount();
    return apply(plan->start(nowMs), nowMs);
}

ExchangeStep UploadExchange::handedOver(int id, juce::uint64 mark, juce::int64 nowMs)
{
    return apply(plan->handedOver(id, mark, nowMs), nowMs);
}

ExchangeStep UploadExchange::answer(const juce::uint8* payload, size_t size, juce::uint64 arrival, juce::int64 nowMs)
{
    return apply(plan->answer(payload, size, arrival, nowMs), nowMs);
}

ExchangeStep UploadExchange::dropped(int, juce::int64 nowMs)
{
    // The plan isn't told of the drop: an empty step only hands back the deadline and end state as
    // they stand.
    return apply({}, nowMs);
}

ExchangeStep UploadExchange::timeUp(juce::int64 nowMs)
{
    return apply(plan->timeUp(nowMs), nowMs);
}

ExchangeStep UploadExchange::stop(juce::int64 nowMs, bool interrupted)
{
    return apply(plan->stop(nowMs, interrupted), nowMs);
}

ExchangeStep UploadExchange::apply(Quorvel::Products::ZEPH::UploadPlan::Step step, juce::int64 nowMs)
{
    ExchangeStep out;
    out.send = std::move(step.send);
    // The plan names a deadline only when it changes one.
    if (step.deadline.has_value())
        deadline = step.deadline;

    if (step.stored.has_value())
    {
        stuckOutputsSeen = hub.getStuckOutputCount();
        if (reports.stored)
            reports.stored(*step.stored);
        if (reports.progress)
            reports.progress(step.progress);
    }
    if (step.retrying.has_value())
    {
        tell(*step.retrying);
        if (step.retrying->driverStalled)
        {
            auto stalled = apply(plan->outputStalled(nowMs), nowMs);
            // The failed step's messages stay in front: if it sends A and the stall step sends B,
            // the caller gets A, B. Deadline and end state are the stall step's, being the later
            // ones.
            stalled.send.insert(stalled.send.begin(), out.send.begin(), out.send.end());
            return stalled;
        }
        if (reports.retrying)
            reports.retrying(*step.retrying, step.attempt);
    }
    if (step.finished.has_value())
    {
        // Cleared before out.deadline is filled, so a finished upload hands back none.
        deadline.reset();
        tell(*step.finished);
        hub.setBusy(false, {}, 0.0f);
        if (reports.completion)
            reports.completion(*step.finished);
    }
    // Taken from the member, not the step: a deadline of 500 set earlier is handed back again when
    // the plan names none.
    out.deadline = deadline;
    out.ended = plan->hasEnded();
    return out;
}

void UploadExchange::tell(UploadResult& result) const
{
    // A message the driver never took fails like one the device never answered; the result tells them apart, as
    // they call for different remedies.
    if (result.succeeded || result.stoppedByClosing)
        return;
    // With 2 stuck outputs at the last baseline and 3 now, the failure counts as a stall.
    result.driverStalled = result.driverStalled || hub.isOutputStalled(Timeouts::stalledSendMs) ||
                           hub.getStuckOutputCount() != stuckOutputsSeen;
}

} // namespace Quorvel::ZEPH
