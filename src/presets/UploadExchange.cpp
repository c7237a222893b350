/*
 * Feeds driver events to the plan and runs the steps it returns through apply(), the single place
 * where they become messages, a deadline and reports. start() must come first, as it takes the
 * stuck-output count that later failures are compared with. Before a retry or an end is reported,
 * tell() may rename the failure's cause.
 */
#include "UploadExchange.h"

#include <protocol/Timeouts.h>

namespace Quorvel::Products::ZEPH
{

UploadExchange::UploadExchange(Output deviceOutput, std::unique_ptr<UploadPlan> toRun, Reports toTell)
    : output(std::move(deviceOutput))
    , plan(std::move(toRun))
    , reports(std::move(toTell))
{
}

UploadExchange::ExchangeStep UploadExchange::start(juce::int64 nowMs)
{
    stuckOutputsSeen = output.stuckCount();
    return apply(plan->start(nowMs), nowMs);
}

UploadExchange::ExchangeStep UploadExchange::handedOver(int id, juce::uint64 mark, juce::int64 nowMs)
{
    return apply(plan->handedOver(id, mark, nowMs), nowMs);
}

UploadExchange::ExchangeStep UploadExchange::answer(const juce::uint8* payload, size_t size, juce::uint64 arrival,
                                                    juce::int64 nowMs)
{
    return apply(plan->answer(payload, size, arrival, nowMs), nowMs);
}

UploadExchange::ExchangeStep UploadExchange::dropped(int, juce::int64 nowMs)
{
    // Even an empty step goes through apply(), so the driver gets back the deadline still in force
    // and whether the plan has ended.
    return apply({}, nowMs);
}

UploadExchange::ExchangeStep UploadExchange::timeUp(juce::int64 nowMs)
{
    return apply(plan->timeUp(nowMs), nowMs);
}

UploadExchange::ExchangeStep UploadExchange::stop(juce::int64 nowMs, Quorvel::ZEPH::StopCause cause)
{
    return apply(plan->stop(nowMs, cause), nowMs);
}

UploadExchange::ExchangeStep UploadExchange::apply(UploadPlan::Step step, juce::int64 nowMs)
{
    ExchangeStep out;
    out.send = std::move(step.send);
    // The plan names a deadline only when it changes one.
    if (step.deadline.has_value())
        deadline = step.deadline;

    if (step.stored.has_value())
    {
        // The comparison starts afresh with each stored preset: if the count is 2 here and 3 when
        // the next preset fails, that failure is put down to the driver.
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
            // With a stalled driver the retry is not reported; the plan decides again. This step's
            // messages go in front of the new ones, which keeps the plan's order.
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
        tell(*step.finished);
        if (reports.completion)
            reports.completion(*step.finished);
    }
    out.deadline = deadline;
    out.ended = plan->hasEnded();
    return out;
}

bool UploadExchange::tell(UploadResult& result) const
{
    // A message the driver never took fails like one the device never answered; the result tells them apart, as
    // they call for different remedies. Ports that are gone explain a stalled driver too, so they come first.
    using Ending = UploadResult::Ending;
    if (result.succeeded() || result.wasStopped())
        return false;
    const bool stalled = result.ending == Ending::driverStalled ||
                         output.isStalled(Quorvel::ZEPH::Timeouts::stalledSendMs) ||
                         output.stuckCount() != stuckOutputsSeen;
    // Gone ports win in the result, yet the return value still tells a stall, so apply() takes the
    // stalled path. Without a portsOpen function the ports count as open.
    if (output.portsOpen && !output.portsOpen())
        result.ending = Ending::portsGone;
    else if (stalled)
        result.ending = Ending::driverStalled;
    return stalled;
}

} // namespace Quorvel::Products::ZEPH
