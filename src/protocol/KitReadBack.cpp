#include "KitReadBack.h"

#include "KitReads.h"

#include <algorithm>

namespace Quorvel::ZEPH
{

KitReadBack::KitReadBack(std::vector<Slot> toCheck, int kitToSelect, int retryCount, int bound)
    : slots(std::move(toCheck))
    , ownerKit(kitToSelect)
    , retries(retryCount)
    , boundMs(bound)
{
}

KitReadBack::Step KitReadBack::start(juce::int64 nowMs)
{
    if (slots.empty())
        return end(Outcome::Kind::matched);
    return ask(nowMs);
}

KitReadBack::Step KitReadBack::ask(juce::int64 nowMs)
{
    Step step;
    step.send.push_back({nextId++, KitReads::selection(slots[index].slot)});
    step.send.push_back({nextId++, KitReads::currentKitRead()});
    step.newDeadline = nowMs + boundMs;
    step.checked = static_cast<int>(index);
    return step;
}

KitReadBack::Step KitReadBack::answer(const juce::uint8* payload, size_t size, juce::int64 nowMs)
{
    // Only a kit read's answer: notices (a kit change after a selection among them) and anything else pass by.
    auto reply = KitReads::readAnswer(payload, size);
    if (ended || reply.kind == KitReads::Answer::Kind::other)
        return {};
    if (reply.kind == KitReads::Answer::Kind::refused)
        return timeUp(nowMs);

    const juce::MemoryBlock read = std::move(reply.kit);
    const bool matches = read == slots[index].written;
    // The answers name no slot: a copy of an earlier read's answer, or a late one, carries an earlier slot's kit, and
    // passes by; the read's own answer is still to come. (A copy of a read that showed another kit is taken for the
    // next slot's, which is then stored again: never counted held when it is not.)
    const auto earlier = slots.begin() + static_cast<std::ptrdiff_t>(index);
    if (!matches && std::any_of(slots.begin(), earlier, [&](const Slot& slot) { return slot.written == read; }))
        return {};
    attempt = 0;
    if (matches)
        ++matched;
    else
        differing.push_back(slots[index].slot);
    if (++index == slots.size())
    {
        // A device that showed none of the kits written did not play them when asked; one that showed some
        // plays what it is asked for, so the others are not the ones written.
        if (differing.empty())
            return end(Outcome::Kind::matched);
        return end(matched == 0 ? Outcome::Kind::notShown : Outcome::Kind::differs);
    }
    return ask(nowMs);
}

KitReadBack::Step KitReadBack::timeUp(juce::int64 nowMs)
{
    if (ended)
        return {};
    if (++attempt > retries)
        return end(Outcome::Kind::unanswered);
    return ask(nowMs);
}

KitReadBack::Step KitReadBack::end(Outcome::Kind kind)
{
    ended = true;
    Step step;
    if (ownerKit > 0 && !slots.empty())
        step.send.push_back({nextId++, KitReads::selection(ownerKit)});
    Outcome outcome;
    outcome.kind = kind;
    outcome.matched = matched;
    if (kind == Outcome::Kind::differs)
        outcome.slots = differing;
    else if (kind == Outcome::Kind::unanswered)
        outcome.slots = {slots[index].slot};
    step.checked = matched;
    step.outcome = outcome;
    return step;
}

} // namespace Quorvel::ZEPH
