#include "KitWrite.h"

#include "SysExFrames.h"
#include "Timeouts.h"

namespace Quorvel::ZEPH
{

KitWrite::KitWrite(int slotNumber, juce::String kitName, juce::MemoryBlock kit, EditBufferKit whatToDoWithEditBufferKit)
    : RequestSequence(Timeouts::exchangeMs)
    , kitBytes(std::move(kit))
    , slot(slotNumber)
    , name(std::move(kitName))
    , editBufferKit(whatToDoWithEditBufferKit)
{
}

ExchangeStep KitWrite::start(juce::int64 nowMs)
{
    step = Step::modalitySent;
    return begin(modalityMessage(Modality::upload), nowMs);
}

int KitWrite::awaitedCommand() const noexcept
{
    return step == Step::modalitySent ? Command::setModality : Command::writeSlot;
}

ExchangeStep KitWrite::answer(const juce::uint8* payload, size_t size, juce::uint64 arrival, juce::int64)
{
    if (hasEnded() || !arrivedSinceLastSend(arrival) || size < 2 || isNotificationCommand(payload[0]))
        return waitOn();

    // Each step takes only the answer it waits for: a duplicated or late answer to an earlier message (a second
    // 11, or a 28 before the kit went out) must never move the store on, let alone count as the kit's confirmation.
    const int command = payload[1];
    const bool kitReadAnswer = command == Command::readState && editBufferKit == EditBufferKit::taken &&
                               step == Step::modalitySent &&
                               echoesArguments(payload, size, DataKind::kit, kitInEditBuffer);
    if (command != awaitedCommand() && !kitReadAnswer)
        return waitOn();
    if (!isAccepted(payload))
        return end(Outcome::refused);

    if (kitReadAnswer) // store the edit-buffer kit it carries, from the modality step on
    {
        const auto skipped = juce::jmin<size_t>(4, size);
        kitBytes = juce::MemoryBlock(payload + skipped, size - skipped);
        return sendNext(modalityMessage(Modality::upload));
    }

    switch (step)
    {
    case Step::modalitySent:
        step = Step::kitSent;
        return sendNext(kitWriteMessage(slot, kitBytes));
    case Step::kitSent:
        if (name.isEmpty())
            return succeed();
        step = Step::nameSent;
        return sendNext(slotNameMessage(DataKind::kitName, slot, name));
    case Step::nameSent:
        break;
    }
    return succeed();
}

} // namespace Quorvel::ZEPH
