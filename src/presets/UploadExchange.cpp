#include "UploadExchange.h"
#include "Timeouts.h"

#include <protocol/Timeouts.h>

namespace Quorvel::Products::ZEPH
{

namespace
{
/** The ids of the read-back's messages, apart from the plan's. */
constexpr int readBackIds = 1 << 30;
} // namespace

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
    stuckOutputsSeen = output.stuckCount();
    return apply(plan->start(nowMs), nowMs);
}

UploadExchange::ExchangeStep UploadExchange::handedOver(int id, juce::uint64 mark, juce::int64 nowMs)
{
    if (reading != nullptr || id >= readBackIds)
    {
        Quorvel::ZEPH::KitReadBack::Step unchanged;
        unchanged.checked = checkedReported;
        return fromReadBack(unchanged);
    }
    return apply(plan->handedOver(id, mark, nowMs), nowMs);
}

UploadExchange::ExchangeStep UploadExchange::answer(const juce::uint8* payload, size_t size, juce::uint64 arrival,
                                                    juce::int64 nowMs)
{
    if (reading != nullptr)
        return fromReadBack(reading->answer(payload, size, nowMs));
    return apply(plan->answer(payload, size, arrival, nowMs), nowMs);
}

UploadExchange::ExchangeStep UploadExchange::dropped(int, juce::int64 nowMs)
{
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
    // Every preset is stored by then: a stop during the read-back leaves the kits not proved, and ends.
    if (reading != nullptr)
    {
        reading.reset();
        complete(storedResult);
        ExchangeStep ended;
        ended.ended = true;
        return ended;
    }
    return apply(plan->stop(nowMs, cause), nowMs);
}

UploadExchange::ExchangeStep UploadExchange::startReadBack(UploadResult stored, juce::int64 nowMs)
{
    storedResult = std::move(stored);
    std::vector<Quorvel::ZEPH::KitReadBack::Slot> slots;
    for (const int preset : storedResult.storedPresets)
        slots.push_back({preset, readBack->written(preset)});
    reading = std::make_unique<Quorvel::ZEPH::KitReadBack>(
        std::move(slots), readBack->ownerKit, UploadPlan::defaultRetries, Quorvel::ZEPH::Timeouts::exchangeMs);
    return fromReadBack(reading->start(nowMs));
}

UploadExchange::ExchangeStep UploadExchange::fromReadBack(Quorvel::ZEPH::KitReadBack::Step step)
{
    ExchangeStep out;
    for (auto& message : step.send)
        out.send.push_back({message.id + readBackIds, std::move(message.message)});
    if (step.newDeadline.has_value())
        deadline = step.newDeadline;
    if (reading != nullptr && reports.checking && step.checked != checkedReported)
    {
        checkedReported = step.checked;
        reports.checking(step.checked, reading->slotCount());
    }
    if (step.outcome.has_value())
    {
        using Kind = Quorvel::ZEPH::KitReadBack::Outcome::Kind;
        auto result = storedResult;
        result.kitsMatched = step.outcome->matched;
        switch (step.outcome->kind)
        {
        case Kind::matched:
            result.kitCheck = UploadResult::KitCheck::matched;
            break;
        case Kind::notShown:
            result.kitCheck = UploadResult::KitCheck::notShown;
            break;
        case Kind::unanswered:
            result.kitCheck = UploadResult::KitCheck::unanswered;
            break;
        case Kind::differs:
        {
            const auto& differing = step.outcome->slots;
            auto failed = UploadResult::failure(differing.front(), UploadResult::Exchange::kitWrite, -1,
                                                UploadResult::Ending::kitDiffers);
            failed.storedPresets = result.storedPresets;
            for (const int preset : differing)
            {
                failed.storedPresets.removeFirstMatchingValue(preset);
                failed.kitsDiffering.add(preset);
            }
            failed.surplusAnswers = result.surplusAnswers;
            failed.lateRefusals = result.lateRefusals;
            failed.kitsMatched = result.kitsMatched;
            result = failed;
            break;
        }
        }
        reading.reset();
        complete(result);
    }
    out.deadline = completed ? std::nullopt : deadline;
    out.ended = completed;
    return out;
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
        if (step.finished->succeeded() && readBack.has_value() && !step.finished->storedPresets.isEmpty())
        {
            auto reads = startReadBack(*step.finished, nowMs);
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
    const bool stalled = result.ending == Ending::driverStalled ||
                         output.isStalled(Quorvel::Products::ZEPH::UploadTimeouts::stalledSendMs) ||
                         output.stuckCount() != stuckOutputsSeen;
    if (output.portsOpen && !output.portsOpen())
        result.ending = Ending::portsGone;
    else if (stalled)
        result.ending = Ending::driverStalled;
    return stalled;
}

} // namespace Quorvel::Products::ZEPH
