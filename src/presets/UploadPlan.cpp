#include "UploadPlan.h"
#include "Timeouts.h"

#include "FactoryCatalogue.h"

#include <protocol/SysExFrames.h>

namespace Quorvel::Products::ZEPH
{
using Quorvel::ZEPH::PresetWrite;

namespace
{
UploadPlan::Content factoryContent(int preset)
{
    return {FactoryCatalogue::patternBlocks(preset), FactoryCatalogue::kit(preset)};
}

/** Adds what later asks for to what earlier asked for: messages in order, the later deadline and reports. */
UploadPlan::Step& operator+=(UploadPlan::Step& earlier, UploadPlan::Step later)
{
    for (auto& message : later.send)
        earlier.send.push_back(std::move(message));
    if (later.newDeadline.has_value())
        earlier.newDeadline = later.newDeadline;
    if (later.stored.has_value())
    {
        earlier.stored = later.stored;
        earlier.progress = later.progress;
    }
    if (later.retrying.has_value())
    {
        earlier.retrying = later.retrying;
        earlier.attempt = later.attempt;
    }
    if (later.finished.has_value())
        earlier.finished = later.finished;
    earlier.surplus = earlier.surplus || later.surplus;
    return earlier;
}
} // namespace

UploadPlan::UploadPlan(juce::Array<int> chosen, int retryCount, ContentSource source)
    : presets(chosen.isEmpty() ? FactoryCatalogue::allPresets() : std::move(chosen))
    , retries(retryCount)
    , content(source ? std::move(source) : ContentSource(factoryContent))
{
}

UploadPlan::~UploadPlan() = default;

int UploadPlan::currentPreset() const noexcept
{
    return presets.isEmpty() ? 0 : presets[juce::jmin(index, presets.size() - 1)];
}

UploadPlan::Step UploadPlan::start(juce::int64 nowMs)
{
    if (presets.isEmpty())
    {
        return finish(UploadResult::success());
    }
    return startPreset(std::nullopt, nowMs);
}

UploadPlan::Step UploadPlan::startPreset(std::optional<juce::uint64> openedBy, juce::int64 nowMs)
{
    phase = Phase::storing;
    if (attempt == 0)
    {
        presetFirstId = nextId;
        presetInDoubt = false;
    }
    const int preset = presets[index];
    auto what = content(preset);
    write = std::make_unique<PresetWrite>(preset, std::move(what.blocks), std::move(what.kit), nextId, openedBy,
                                          pace.boundMs(attempt));
    nextId = write->endId();
    return fromPreset(write->start(nowMs), nowMs);
}

void UploadPlan::willBeHandedOver(int id, int command)
{
    notHandedOver[id] = command;
}

UploadPlan::Step UploadPlan::fromPreset(PresetWrite::Step presetStep, juce::int64 nowMs)
{
    Step step;
    for (const auto& message : presetStep.send)
        willBeHandedOver(message.id, write->commandOf(message.id));
    step.send = std::move(presetStep.send);
    step.newDeadline = presetStep.newDeadline;
    step.surplus = presetStep.surplus;
    surplusAnswers += presetStep.surplus ? 1 : 0;
    if (presetStep.answerMs.has_value())
        pace.note(*presetStep.answerMs);
    if (!presetStep.outcome.has_value())
        return step;

    const auto& outcome = *presetStep.outcome;
    if (outcome.kind != PresetWrite::Outcome::Kind::stored)
        return step += presetFailed(outcome, nowMs);
    return step += presetAnswered(outcome.closingArrival, nowMs);
}

UploadPlan::Step UploadPlan::presetAnswered(juce::uint64 closing, juce::int64 nowMs)
{
    closingArrival = closing;
    phase = Phase::settling;
    settlingFrom = nowMs;
    // A count that may have gone one message ahead (an answer given up on, or one that came with nothing to
    // credit) is not trusted on the closing answer alone: for one bound, no write's answer may come.
    doubtUntil = presetInDoubt ? nowMs + pace.boundMs() : nowMs;
    // Nor on a closing answer that may have overtaken the kit's: were the count a write ahead (a copy among the
    // first answers, before the pace can tell one), a device that answers modality requests ahead of its writes
    // would bring the kit's own answer only after it. An in-order device would have brought it before.
    if (lastWriteCreditAt.has_value() && pace.mayHaveOvertaken(closingAnswerMs))
        doubtUntil = juce::jmax(doubtUntil, lastWriteHandedAt + pace.writeAnswerBoundMs());
    // The upload's success is its last word. The closing answer may be a copy of an earlier modality answer,
    // with its own still on the way: the last preset counts once that could have come. And an answer given up on
    // may still come: then it counts only once the link has been quiet for the shortest spell after which one is.
    if (index == presets.size() - 1)
    {
        const int high = pace.highAnswerMs();
        doubtUntil = juce::jmax(doubtUntil, closingHandedAt + high + high / 2);
        if (owed.givenUpCount() > 0)
            doubtUntil =
                juce::jmax(doubtUntil, lastAnswerAt + Quorvel::Products::ZEPH::UploadTimeouts::owedQuietFloorMs);
    }
    return settle(nowMs);
}

UploadPlan::Step UploadPlan::settle(juce::int64 nowMs)
{
    // An earlier attempt of the preset still owes answers: they come, or are given up, before the preset counts.
    if (owed.forgive(nowMs, lastAnswerAt, owedQuietMs(), presetFirstId))
        presetInDoubt = true;
    const bool owes = owed.owesFrom(presetFirstId);
    if (!owes && nowMs >= doubtUntil)
        return confirm(nowMs);
    if (nowMs >= settlingFrom + Quorvel::Products::ZEPH::UploadTimeouts::quietWaitLimitMs)
        return presetFailed({PresetWrite::Outcome::Kind::notConfirmed, PresetWrite::Exchange::kitWrite}, nowMs);
    Step step;
    step.newDeadline = juce::jmin(owes ? settledBy() : doubtUntil,
                                  settlingFrom + Quorvel::Products::ZEPH::UploadTimeouts::quietWaitLimitMs);
    return step;
}

UploadPlan::Step UploadPlan::confirm(juce::int64 nowMs)
{
    const auto preset = presets[index];
    stored.add(preset);
    progress += 1.0f / static_cast<float>(presets.size());
    Step step;
    step.stored = preset;
    step.progress = progress;
    attempt = 0;
    if (++index == presets.size())
    {
        index = presets.size() - 1;
        return step += finish(UploadResult::success());
    }
    // The answer that closed this preset opens the next one's window: no modality request of its own.
    return step += startPreset(closingArrival, nowMs);
}

UploadPlan::Step UploadPlan::presetFailed(const PresetWrite::Outcome& outcome, juce::int64 nowMs)
{
    const auto result =
        UploadResult::failure(presets[index], outcome.exchange, outcome.block,
                              outcome.kind == PresetWrite::Outcome::Kind::refused ? UploadResult::Ending::refused
                                                                                  : UploadResult::Ending::notConfirmed);
    // What went wrong first is what is reported if the retries do not heal it; the retries are told as they come.
    if (attempt == 0)
        failure = result;
    latestFailure = result;
    if (++attempt > retries)
        return finish(failure);

    phase = Phase::quiet;
    failedAt = lastHeardAt = nowMs;
    heardSinceFailure = false;
    Step step;
    step.retrying = result;
    step.attempt = attempt;
    step.newDeadline = quietUntil();
    return step;
}

int UploadPlan::owedQuietMs() const
{
    return juce::jmax(Quorvel::Products::ZEPH::UploadTimeouts::owedQuietFloorMs,
                      Quorvel::Products::ZEPH::UploadTimeouts::owedQuietBounds * pace.boundMs());
}

juce::int64 UploadPlan::quietUntil() const
{
    // Late answers to the failed attempt come first: the retry starts once none is owed (each answered, or given
    // up once no answer has come for long enough) and the device has been quiet for as long as one answer may
    // take; or when it has talked for too long to wait for. A device that keeps answering is not waited for
    // past that limit, even with answers owed; a silent one is, until they are given up.
    const auto limit = failedAt + Quorvel::Products::ZEPH::UploadTimeouts::quietWaitLimitMs;
    if (const auto forgiven = owed.nextForgiveness(lastAnswerAt, owedQuietMs()))
        return lastAnswerAt > failedAt ? juce::jmin(*forgiven, limit) : *forgiven;
    return juce::jmin(lastHeardAt + pace.boundMs(), limit);
}

juce::int64 UploadPlan::settledBy() const
{
    return owed.nextForgiveness(lastAnswerAt, owedQuietMs()).value_or(lastAnswerAt);
}

UploadPlan::Step UploadPlan::askToResynchronise(juce::int64 nowMs)
{
    // One modality request at a time: its answer, once it comes, shows the device listening again. An unanswered
    // one stays owed, and the next is given twice as long, so a slow device is not asked faster than it answers.
    if (phase != Phase::resynchronising)
    {
        phase = Phase::resynchronising;
        resynchroniseFrom = nowMs;
        firstBarrierId = nextId;
        barrierBoundMs = pace.boundMs();
    }
    else
        barrierBoundMs = juce::jmin(barrierBoundMs * 2, Quorvel::Products::ZEPH::UploadTimeouts::answerCapMs);
    barrierId = nextId++;
    willBeHandedOver(barrierId, Quorvel::ZEPH::Command::setModality);
    Step step;
    step.send.push_back({barrierId, Quorvel::ZEPH::modalityMessage(Quorvel::ZEPH::Modality::upload)});
    step.newDeadline = juce::jmin(nowMs + barrierBoundMs, resynchronisingUntil());
    return step;
}

juce::int64 UploadPlan::resynchronisingUntil() const
{
    // A device that has said nothing at all since the failure is not waited for long: a pulled cable, a device
    // switched off. One that talks but does not answer gets longer.
    return resynchroniseFrom + (heardSinceFailure ? Quorvel::Products::ZEPH::UploadTimeouts::resynchroniseLimitMs
                                                  : Quorvel::Products::ZEPH::UploadTimeouts::silentDeviceLimitMs);
}

UploadPlan::Step UploadPlan::handedOver(int id, juce::uint64 mark, juce::int64 nowMs)
{
    const auto sent = notHandedOver.find(id);
    if (phase == Phase::ended || sent == notHandedOver.end())
        return {};
    owed.owe(id, sent->second, mark, nowMs);
    notHandedOver.erase(sent);
    if (phase == Phase::storing && write->owns(id))
        return fromPreset(write->handedOver(id, mark, nowMs), nowMs);
    if (phase == Phase::resynchronising && id == barrierId)
    {
        Step step;
        step.newDeadline = juce::jmin(nowMs + barrierBoundMs, resynchronisingUntil());
        return step;
    }
    return {};
}

UploadPlan::Step UploadPlan::timeUp(juce::int64 nowMs)
{
    switch (phase)
    {
    case Phase::storing:
        return fromPreset(write->timeUp(nowMs), nowMs);
    case Phase::settling:
        return settle(nowMs);
    case Phase::quiet:
    {
        if (owed.forgive(nowMs, lastAnswerAt, owedQuietMs(), presetFirstId))
            presetInDoubt = true;
        if (nowMs >= quietUntil())
            return askToResynchronise(nowMs);
        Step step;
        step.newDeadline = quietUntil();
        return step;
    }
    case Phase::resynchronising:
    {
        if (nowMs >= resynchronisingUntil())
        {
            auto given = failure;
            if (given.ending == UploadResult::Ending::notConfirmed)
                given.ending = UploadResult::Ending::silentAfterFailure;
            return finish(given);
        }
        return askToResynchronise(nowMs);
    }
    case Phase::ended:
        break;
    }
    return {};
}

UploadPlan::Step UploadPlan::stop(juce::int64, Quorvel::ZEPH::StopCause cause)
{
    if (phase == Phase::ended)
        return {};
    return finish(UploadResult::stop(currentPreset(), cause));
}

UploadPlan::Step UploadPlan::outputStalled(juce::int64)
{
    if (phase != Phase::quiet && phase != Phase::resynchronising)
        return {};
    // The attempt the driver stalled in is the one to name.
    auto stalled = latestFailure;
    stalled.ending = UploadResult::Ending::driverStalled;
    return finish(stalled);
}

UploadPlan::Step UploadPlan::finish(UploadResult result)
{
    phase = Phase::ended;
    write.reset();
    result.storedPresets = stored;
    result.surplusAnswers = surplusAnswers;
    result.lateRefusals = lateRefusals;
    Step step;
    step.finished = std::move(result);
    return step;
}

} // namespace Quorvel::Products::ZEPH
