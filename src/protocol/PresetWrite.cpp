/*
 * Runs one preset store as a state machine over a message list fixed at construction. Events come
 * in through start, handedOver, answer or answerPaying, timeUp and answeredElsewhere; unless they
 * end the preset or are ignored, they go through next(), which releases the messages that may go
 * and recomputes the deadline. The caller uses either answer, which consults the preset's own
 * ledger, or answerPaying, with a debt already credited elsewhere. Once end() has set ended, later
 * events return empty steps.
 */
#include "PresetWrite.h"

#include "SysExFrames.h"

namespace Quorvel::ZEPH
{

PresetWrite::PresetWrite(int slotNumber, juce::Array<juce::MemoryBlock> blocks, juce::MemoryBlock kit, int first,
                         std::optional<juce::uint64> openedBy, int bound)
    : slot(slotNumber)
    , firstId(first)
    , boundMs(bound)
    , windowOpen(openedBy)
{
    auto add = [this](juce::MidiMessage midi, int command, Exchange exchange, int block = -1)
    {
        Message message;
        message.midi = std::move(midi);
        message.command = command;
        message.exchange = exchange;
        message.block = block;
        messages.push_back(std::move(message));
    };
    if (!openedBy.has_value())
        add(modalityMessage(Modality::upload), Command::setModality, Exchange::openingModality);
    const int count = blocks.size();
    // With 13 blocks, block 12 goes first and carries the firstStore flags, then 11 down to 0
    // carry nextStore. An empty array adds no block message.
    for (int i = count - 1; i >= 0; --i)
        add(patternBlockMessage(i, blocks.getReference(i),
                                i == count - 1 ? BlockFlags::firstStore : BlockFlags::nextStore, slot),
            Command::writeSlot, Exchange::patternBlock, i);
    add(modalityMessage(Modality::upload), Command::setModality, Exchange::kitModality);
    add(kitWriteMessage(slot, kit), Command::writeSlot, Exchange::kitWrite);
    add(modalityMessage(Modality::upload), Command::setModality, Exchange::closingModality);
}

bool PresetWrite::owns(int id) const noexcept
{
    return id >= firstId && id < endId();
}

PresetWrite::Step PresetWrite::start(juce::int64 nowMs)
{
    lastCreditAt = nowMs;
    return next(nowMs);
}

PresetWrite::Step PresetWrite::handedOver(int id, juce::uint64 mark, juce::int64 nowMs)
{
    if (ended || !owns(id))
        return {};
    // Ids follow list order, so the id minus firstId is the index; the owns() check above keeps it
    // in range.
    auto& message = messages[static_cast<size_t>(id - firstId)];
    message.handedOver = true;
    message.mark = mark;
    message.handedAt = nowMs;
    ownLedger.owe(id, message.command, mark, nowMs);
    // A window the preset opens itself starts with its own modality request: nothing that came before is its own.
    if (!windowOpen.has_value())
        windowOpen = mark;
    return next(nowMs);
}

PresetWrite::Step PresetWrite::answer(const juce::uint8* payload, size_t size, juce::uint64 arrival, juce::int64 nowMs)
{
    const auto reply = WriteAnswer::read(payload, size);
    // The answer that opened the window has arrival equal to windowOpen, so it is excluded too and
    // cannot count twice.
    if (ended || !reply.has_value() || !windowOpen.has_value() || arrival <= *windowOpen)
        return {};
    const auto debt = ownLedger.credit(reply->command, arrival);
    return answerPaying(payload, size, debt.has_value() ? std::optional<int>(debt->id) : std::nullopt, arrival, nowMs);
}

PresetWrite::Step PresetWrite::answerPaying(const juce::uint8* payload, size_t size, std::optional<int> paid,
                                            juce::uint64 arrival, juce::int64 nowMs)
{
    const auto reply = WriteAnswer::read(payload, size);
    if (ended || !reply.has_value() || !windowOpen.has_value() || arrival <= *windowOpen)
        return {};

    // A paid id outside this preset leaves owner null and is treated like no payment.
    Message* owner = paid.has_value() && owns(*paid) ? &messages[static_cast<size_t>(*paid - firstId)] : nullptr;

    if (!reply->accepted)
    {
        // A refusal fails the preset whatever it can be credited to: after a duplicate took its place, it is the
        // late answer of a message already credited.
        if (owner == nullptr)
            for (auto it = messages.rbegin(); it != messages.rend() && owner == nullptr; ++it)
                if (it->command == reply->command && it->handedOver)
                    owner = &*it;
        // The front message, which exists even without blocks, takes the blame when no message of
        // that command was handed over.
        return end(failureAt(owner != nullptr ? *owner : messages.front(), Outcome::Kind::refused));
    }

    if (owner == nullptr)
    {
        // lastCreditAt stays as it was, so a duplicate does not extend the wait for the real
        // answer.
        Step step = next(nowMs);
        step.surplus = true;
        return step;
    }

    owner->credited = true;
    // Measured before lastCreditAt moves on. For two blocks handed over at 1000 and 1010 and
    // answered at 1300 and 1450, this gives 300 and 150, not 440: the second wait counts from the
    // first answer.
    const auto answerMs = static_cast<int>(nowMs - juce::jmax(owner->handedAt, lastCreditAt));
    lastCreditAt = nowMs;
    Step step;
    if (owner->exchange == Exchange::closingModality)
    {
        Outcome stored;
        stored.closingArrival = arrival;
        step = end(stored);
    }
    else
        step = next(nowMs);
    step.answerMs = answerMs;
    return step;
}

PresetWrite::Step PresetWrite::timeUp(juce::int64 nowMs)
{
    if (ended)
        return {};
    auto step = next(nowMs);
    // next() has just recomputed the deadline, so a time-up that comes early only returns the
    // current one. A deadline is set only while a message is awaited, so oldestAwaited() is not
    // null here.
    if (step.newDeadline.has_value() && nowMs >= *step.newDeadline)
        return end(failureAt(*oldestAwaited(), Outcome::Kind::notConfirmed));
    return step;
}

PresetWrite::Step PresetWrite::answeredElsewhere(juce::int64 nowMs)
{
    if (ended)
        return {};
    lastCreditAt = nowMs;
    return next(nowMs);
}

bool PresetWrite::maySend(size_t index) const
{
    // Every earlier message answered; a pattern block may also go while blocks alone, fewer than two, await theirs.
    int awaited = 0;
    // A message other than a block needs everything before it credited. With three blocks after an
    // opening request, the first two go together, the third waits until one of them is credited,
    // and the kit's modality request waits for all three.
    for (size_t i = 0; i < index; ++i)
    {
        if (messages[i].credited)
            continue;
        if (messages[index].exchange != Exchange::patternBlock || messages[i].exchange != Exchange::patternBlock)
            return false;
        ++awaited;
    }
    return awaited < blocksInFlight;
}

PresetWrite::Message* PresetWrite::oldestAwaited()
{
    // List order is sending order, so the first match is the oldest.
    for (auto& message : messages)
        if (message.sent && !message.credited)
            return &message;
    return nullptr;
}

// Sends what maySend allows and sets the deadline for the oldest awaited message. With a bound of
// 500, a message queued at 1000 and a last credit at 1200 give 1700; once the driver takes it at
// 1300, the deadline becomes 1800. Nothing awaited means no deadline.
PresetWrite::Step PresetWrite::next(juce::int64 nowMs)
{
    Step step;
    while (nextToSend < messages.size() && maySend(nextToSend))
    {
        auto& message = messages[nextToSend];
        message.sent = true;
        message.sentAt = nowMs;
        step.send.push_back({firstId + static_cast<int>(nextToSend), message.midi});
        // Only ever moves forward, so no message is sent twice.
        ++nextToSend;
    }
    // Each answer has a bound of its own, from when it could first come: its message taken by the driver (or
    // queued, while the driver has not taken it) and the answer before it in.
    if (const auto* awaited = oldestAwaited())
        step.newDeadline =
            juce::jmax(awaited->handedOver ? awaited->handedAt : awaited->sentAt, lastCreditAt) + boundMs;
    return step;
}

PresetWrite::Step PresetWrite::end(Outcome outcome)
{
    // The step returned carries neither messages nor a deadline, only the outcome.
    ended = true;
    Step step;
    step.outcome = outcome;
    return step;
}

PresetWrite::Outcome PresetWrite::failureAt(const Message& message, Outcome::Kind kind) const
{
    Outcome outcome;
    outcome.kind = kind;
    outcome.exchange = message.exchange;
    outcome.block = message.block;
    return outcome;
}

} // namespace Quorvel::ZEPH
