#include "KitSlotReads.h"

#include "KitReads.h"
#include "Timeouts.h"

#include <algorithm>

namespace Quorvel::ZEPH
{

KitSlotReads::KitSlotReads(std::vector<int> toRead, int retryCount, int bound, std::function<void(int, int)> told)
    : slots(std::move(toRead))
    , order(slots)
    , retries(retryCount)
    , boundMs(bound)
    , progress(std::move(told))
{
}

ExchangeStep KitSlotReads::start(juce::int64 nowMs)
{
    if (slots.empty())
    {
        ownerBack = true;
        return end(Ending::finished);
    }
    return send(0, true, nowMs);
}

int KitSlotReads::slotUnderWay() const
{
    return index < order.size() ? order[index] : 0;
}

ExchangeStep KitSlotReads::send(int kit, bool withRead, juce::int64 nowMs)
{
    round = {};
    ExchangeStep step;
    if (kit > 0)
    {
        round.selectId = nextId++;
        step.send.push_back({round.selectId, KitReads::selection(kit)});
        ++selections;
        selectedAt = nowMs;
    }
    if (withRead)
    {
        round.readId = nextId++;
        step.send.push_back({round.readId, KitReads::currentKitRead()});
    }
    round.probeId = nextId++;
    step.send.push_back({round.probeId, KitReads::identityRequest()});
    pollAt.reset();
    due = nowMs + boundMs;
    step.deadline = due;
    return step;
}

ExchangeStep KitSlotReads::waitOn() const
{
    ExchangeStep step;
    step.deadline = pollAt.has_value() ? *pollAt : due;
    return step;
}

ExchangeStep KitSlotReads::handedOver(int id, juce::uint64 mark, juce::int64 nowMs)
{
    if (ending != Ending::underWay)
        return {};
    // The load is timed from when the selection leaves, not from when it was asked for.
    if (id == round.selectId)
        selectedAt = nowMs;
    else if (id == round.readId)
        round.readMark = mark;
    else if (id == round.probeId)
        round.probeMark = mark;
    return waitOn();
}

ExchangeStep KitSlotReads::answer(const juce::uint8* payload, size_t size, juce::uint64 arrival, juce::int64 nowMs)
{
    if (ending != Ending::underWay)
        return {};
    // Each answer counts only in its place: the kit after the read went out, the identity after the probe and
    // after the kit. Notices, copies and late answers pass by.
    const auto identity = KitReads::identityAnswer(payload, size);
    if (identity.kind != KitReads::Identity::Kind::other)
    {
        if (round.named.has_value() || !round.probeMark.has_value() || arrival <= *round.probeMark ||
            (round.readId != 0 && !round.kit.has_value()))
            return waitOn();
        // The round's own identity, and it names no kit: nothing this device shows can be proved.
        if (identity.kind == KitReads::Identity::Kind::unnamed)
            return end(Ending::unprovable);
        round.named = identity.kit;
        return settle(nowMs);
    }
    auto read = KitReads::readAnswer(payload, size);
    if (read.kind == KitReads::Answer::Kind::other || round.kit.has_value() || !round.readMark.has_value() ||
        arrival <= *round.readMark)
        return waitOn();
    if (read.kind == KitReads::Answer::Kind::refused)
        return roundFailed(nowMs);
    round.kit = std::move(read.kit);
    return waitOn();
}

ExchangeStep KitSlotReads::settle(juce::int64 nowMs)
{
    const int named = *round.named;
    switch (phase)
    {
    case Phase::played:
        playedKit = named;
        namedBefore = named;
        // The slot played last: read first, it would show the kit played before its selection, which proves
        // nothing until the device has had time to load; read last, it follows another kit.
        if (const auto played = std::find(order.begin(), order.end(), playedKit); played != order.end())
            std::rotate(played, played + 1, order.end());
        playedRecord = *round.kit;
        before = playedRecord;
        phase = Phase::slot;
        attempt = 0;
        return beginSlot(nowMs);
    case Phase::owner:
        if (named == playedKit)
        {
            ownerBack = true;
            return end(Ending::finished);
        }
        if (nowMs - selectedAt < Timeouts::kitSelectProofMs)
            return pollAgain(nowMs);
        return roundFailed(nowMs);
    case Phase::slot:
        break;
    }
    return settleSlot(named, nowMs);
}

ExchangeStep KitSlotReads::settleSlot(int named, juce::int64 nowMs)
{
    const int slot = slotUnderWay();
    if (named != slot)
    {
        // What the round showed is what the device plays, and the kit it names: the next read is judged by them
        // (a kit chosen on the device is never taken for the slot's own).
        const bool chosenElsewhere = namedBefore.has_value() && named != *namedBefore;
        if (round.kit.has_value())
        {
            before = *round.kit;
            beforeKnown = true;
            namedBefore = named;
        }
        // Another kit than the one played before: it was chosen on the device (the knob turned), so the slot is
        // selected again at once. The one played before: a slow device names a kit once it has loaded it, and one
        // that never does cannot select it. Selected once more after that, in case the selection was lost: a
        // device that heard it and did not take it will not take it a third time either.
        if (!chosenElsewhere && nowMs - selectedAt < Timeouts::kitSelectProofMs)
            return pollAgain(nowMs);
        if (++attempt > (chosenElsewhere ? retries : std::min(retries, 1)))
            return finishSlot(SlotRead::Kind::notSelectable, {}, nowMs);
        return send(slot, true, nowMs);
    }

    auto kit = std::move(*round.kit);
    const bool asBefore = !beforeKnown || kit == before;
    const bool agrees = lastRead.has_value() && *lastRead == kit;
    if (!seenBefore(kit) || (agrees && (!asBefore || nowMs - selectedAt >= loadWaitMs())))
    {
        if (!asBefore)
        {
            longestLoadMs = std::max(longestLoadMs, nowMs - selectedAt);
            loadSeen = true;
        }
        return finishSlot(SlotRead::Kind::read, std::move(kit), nowMs);
    }
    // A kit seen before may be a copy of an earlier answer, and the one played before may still be loading: the
    // slot is read again, at once or after a pause, until the reads settle.
    lastRead = std::move(kit);
    if (asBefore)
        return pollAgain(nowMs);
    return send(0, true, nowMs);
}

ExchangeStep KitSlotReads::pollAgain(juce::int64 nowMs)
{
    // Nothing is awaited until the pause is over: what still comes belongs to no round.
    round = {};
    pollAt = nowMs + Timeouts::kitLoadPollMs;
    return waitOn();
}

bool KitSlotReads::seenBefore(const juce::MemoryBlock& kit) const
{
    return !beforeKnown || kit == before || kit == playedRecord ||
           std::any_of(done.begin(), done.end(), [&kit](const SlotRead& read) { return read.record == kit; });
}

juce::int64 KitSlotReads::loadWaitMs() const
{
    return loadSeen ? std::max<juce::int64>(Timeouts::kitLoadLeastMs, 2 * longestLoadMs) : Timeouts::kitLoadFloorMs;
}

ExchangeStep KitSlotReads::beginSlot(juce::int64 nowMs)
{
    if (index < order.size())
        return send(order[index], true, nowMs);
    phase = Phase::owner;
    attempt = 0;
    if (playedKit <= 0 || selections == 0)
    {
        ownerBack = true;
        return end(Ending::finished);
    }
    return send(playedKit, false, nowMs);
}

ExchangeStep KitSlotReads::finishSlot(SlotRead::Kind kind, juce::MemoryBlock record, juce::int64 nowMs)
{
    const int slot = slotUnderWay();
    if (kind == SlotRead::Kind::read)
    {
        before = record;
        beforeKnown = true;
        namedBefore = slot;
    }
    else if (kind == SlotRead::Kind::unanswered)
    {
        namedBefore.reset();
    }
    done.push_back({slot, kind, std::move(record)});
    unselectableRun = kind == SlotRead::Kind::notSelectable && slot != playedKit ? unselectableRun + 1 : 0;
    unansweredRun = kind == SlotRead::Kind::unanswered ? unansweredRun + 1 : 0;
    ++index;
    attempt = 0;
    lastRead.reset();
    // Two slots in a row that could not be selected, or that stayed unanswered, tell the rest: trying each would
    // cost its bounds to learn nothing more. They are said, not counted read.
    // The slot played, which goes last, was seen played: it is tried still, past a run that could not be selected.
    if (unselectableRun >= 2 || unansweredRun >= 2)
        for (; index < order.size(); ++index)
        {
            if (order[index] == playedKit && kind == SlotRead::Kind::notSelectable)
                break;
            done.push_back({order[index], kind, {}});
        }
    if (progress)
        progress(static_cast<int>(index), static_cast<int>(slots.size()));
    return beginSlot(nowMs);
}

ExchangeStep KitSlotReads::roundFailed(juce::int64 nowMs)
{
    if (++attempt <= retries)
    {
        switch (phase)
        {
        case Phase::played:
            return send(0, true, nowMs);
        case Phase::slot:
            return send(slotUnderWay(), true, nowMs);
        case Phase::owner:
            return send(playedKit, false, nowMs);
        }
    }
    switch (phase)
    {
    case Phase::played:
        return end(Ending::unanswered);
    case Phase::slot:
        // After a silence the device may have loaded the slot or not: what it played before is not known.
        beforeKnown = false;
        return finishSlot(SlotRead::Kind::unanswered, {}, nowMs);
    case Phase::owner:
        break;
    }
    return end(Ending::finished);
}

ExchangeStep KitSlotReads::dropped(int id, juce::int64 nowMs)
{
    if (ending != Ending::underWay)
        return {};
    if (id == round.selectId || id == round.probeId || id == round.readId)
        return roundFailed(nowMs);
    return waitOn();
}

ExchangeStep KitSlotReads::timeUp(juce::int64 nowMs)
{
    if (ending != Ending::underWay)
        return {};
    if (pollAt.has_value())
    {
        if (nowMs < *pollAt)
            return waitOn();
        pollAt.reset();
        return send(0, phase == Phase::slot, nowMs);
    }
    if (nowMs < due)
        return waitOn();
    return roundFailed(nowMs);
}

ExchangeStep KitSlotReads::stop(juce::int64, StopCause)
{
    ending = Ending::stopped;
    ExchangeStep step;
    step.ended = true;
    return step;
}

ExchangeStep KitSlotReads::end(Ending how)
{
    ending = how;
    std::stable_sort(
        done.begin(), done.end(),
        [this](const SlotRead& a, const SlotRead& b)
        { return std::find(slots.begin(), slots.end(), a.slot) < std::find(slots.begin(), slots.end(), b.slot); });
    ExchangeStep step;
    step.ended = true;
    // A sequence that ends before its owner phase still leaves the device on the kit it played.
    if (how != Ending::finished && playedKit > 0 && selections > 0)
        step.send.push_back({nextId++, KitReads::selection(playedKit)});
    if (progress)
        progress(static_cast<int>(done.size()), static_cast<int>(slots.size()));
    return step;
}

bool KitSlotReads::takesSelections() const
{
    return std::any_of(done.begin(), done.end(),
                       [this](const SlotRead& read)
                       { return read.slot != playedKit && read.kind == SlotRead::Kind::read; });
}

bool KitSlotReads::refusesSelections() const
{
    return !takesSelections() &&
           std::any_of(done.begin(), done.end(),
                       [this](const SlotRead& read)
                       { return read.slot != playedKit && read.kind == SlotRead::Kind::notSelectable; });
}

} // namespace Quorvel::ZEPH
