#include "KitBackupRead.h"

#include "KitReads.h"
#include "Timeouts.h"

#include <algorithm>

namespace Quorvel::ZEPH
{

KitBackupRead::KitBackupRead(std::vector<int> toRead, int kitToSelect, int retryCount, int bound,
                             std::function<void(int, int)> told)
    : slots(std::move(toRead))
    , ownerKit(kitToSelect)
    , retries(retryCount)
    , boundMs(bound)
    , progress(std::move(told))
{
}

ExchangeStep KitBackupRead::start(juce::int64 nowMs)
{
    if (slots.empty())
        return end(Outcome::read);
    return ask(nowMs);
}

ExchangeStep KitBackupRead::ask(juce::int64 nowMs)
{
    ExchangeStep step;
    if (index >= 0)
        step.send.push_back({nextId++, KitReads::selection(slots[static_cast<size_t>(index)])});
    readId = nextId++;
    step.send.push_back({readId, KitReads::currentKitRead()});
    readMark.reset();
    candidate.reset();
    due = nowMs + boundMs;
    step.deadline = due;
    return step;
}

ExchangeStep KitBackupRead::waitOn() const
{
    ExchangeStep step;
    step.deadline = due;
    return step;
}

ExchangeStep KitBackupRead::handedOver(int id, juce::uint64 mark, juce::int64 nowMs)
{
    if (id == readId && outcome == Outcome::underWay)
    {
        readMark = mark;
        readHandedAt = nowMs;
    }
    return waitOn();
}

ExchangeStep KitBackupRead::answer(const juce::uint8* payload, size_t size, juce::uint64 arrival, juce::int64 nowMs)
{
    // Only a kit read's answer that came after the read went out: notices (a kit change after a selection among
    // them) and what an earlier exchange was owed pass by.
    auto reply = KitReads::readAnswer(payload, size);
    if (outcome != Outcome::underWay || reply.kind == KitReads::Answer::Kind::other || !readMark.has_value() ||
        arrival <= *readMark)
        return waitOn();
    slowestAnswerMs = std::max(slowestAnswerMs, static_cast<int>(nowMs - readHandedAt));
    if (candidate.has_value())
    {
        // The slot's own answer after one that showed a kit seen before: the earlier one was a copy, or this is
        // one of it, and then the two agree.
        if (reply.kind == KitReads::Answer::Kind::kit)
            return keep(std::move(reply.kit), nowMs);
        return waitOn();
    }
    if (reply.kind == KitReads::Answer::Kind::refused)
        return timeUp(nowMs);
    if (index >= 0 && seenBefore(reply.kit))
    {
        candidate = std::move(reply.kit);
        due = nowMs + settleMs();
        return waitOn();
    }
    return keep(std::move(reply.kit), nowMs);
}

ExchangeStep KitBackupRead::keep(juce::MemoryBlock kit, juce::int64 nowMs)
{
    attempt = 0;
    if (index < 0)
        playedFirst = std::move(kit);
    else
        kits.push_back({slots[static_cast<size_t>(index)], std::move(kit)});
    if (++index == static_cast<int>(slots.size()))
    {
        // Only the kit played first, for every slot but the owner's own: the device did not play what it was
        // asked for.
        const bool shownNone =
            std::all_of(kits.begin(), kits.end(),
                        [this](const Kit& read) { return read.slot == ownerKit || read.record == playedFirst; });
        const bool anyOther =
            std::any_of(kits.begin(), kits.end(), [this](const Kit& read) { return read.slot != ownerKit; });
        return end(shownNone && anyOther ? Outcome::notShown : Outcome::read);
    }
    if (progress)
        progress(index, static_cast<int>(slots.size()));
    return ask(nowMs);
}

bool KitBackupRead::seenBefore(const juce::MemoryBlock& kit) const
{
    return kit == playedFirst ||
           std::any_of(kits.begin(), kits.end(), [&kit](const Kit& read) { return read.record == kit; });
}

juce::int64 KitBackupRead::settleMs() const
{
    return std::max(Timeouts::kitReadSettleFloorMs, 2 * slowestAnswerMs);
}

ExchangeStep KitBackupRead::dropped(int id, juce::int64 nowMs)
{
    return id == readId ? timeUp(nowMs) : waitOn();
}

ExchangeStep KitBackupRead::timeUp(juce::int64 nowMs)
{
    if (outcome != Outcome::underWay)
        return {};
    if (candidate.has_value())
    {
        auto kit = std::move(*candidate);
        candidate.reset();
        return keep(std::move(kit), nowMs);
    }
    if (++attempt > retries)
    {
        unansweredSlot = index >= 0 ? slots[static_cast<size_t>(index)] : 0;
        return end(Outcome::unanswered);
    }
    return ask(nowMs);
}

ExchangeStep KitBackupRead::stop(juce::int64, StopCause)
{
    outcome = Outcome::stopped;
    ExchangeStep step;
    step.ended = true;
    return step;
}

ExchangeStep KitBackupRead::end(Outcome how)
{
    outcome = how;
    if (how != Outcome::read)
        kits.clear();
    ExchangeStep step;
    step.ended = true;
    // The owner's kit again, once the device has been asked to play others.
    if (ownerKit > 0 && index >= 0 && !slots.empty())
        step.send.push_back({nextId++, KitReads::selection(ownerKit)});
    if (progress)
        progress(static_cast<int>(kits.size()), static_cast<int>(slots.size()));
    return step;
}

} // namespace Quorvel::ZEPH
