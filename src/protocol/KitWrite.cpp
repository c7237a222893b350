#include "KitWrite.h"

#include "../devicelink/ZEPHAudioProcessor.h"

namespace Quorvel::ZEPH
{

KitWrite::KitWrite(ZEPHAudioProcessor& hub, int slotNumber, juce::String kitName, juce::MemoryBlock kit,
                   AbandonFlag abandonFlag, EditBufferKit whatToDoWithEditBufferKit)
    : CompletingRequest(hub)
    , kitBytes(std::move(kit))
    , slot(slotNumber)
    , name(std::move(kitName))
    , abandoned(std::move(abandonFlag))
    , editBufferKit(whatToDoWithEditBufferKit)
{
}

juce::MemoryBlock KitWrite::nameText(const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.writeText(text.substring(0, 30), false, false, "\r\n");
    return out.getMemoryBlock();
}

void KitWrite::start()
{
    // The step moves on before the saver listens: a reply can be dispatched as soon as it does.
    step = Step::modalitySent;
    begin(Timeouts::exchangeMs, modalityMessage(Modality::upload));
}

int KitWrite::awaitedCommand() const noexcept
{
    return step == Step::modalitySent ? Command::setModality : Command::writeSlot;
}

void KitWrite::sysExReceived(const juce::MemoryBlock& payload)
{
    if (isDone() || !arrivedSinceLastSend() || payload.getSize() < 2 || isNotificationCommand(byteAt(payload, 0)))
        return;

    // Each step takes only the answer it waits for: a duplicated or late answer to an earlier message (a second
    // 11, or a 28 before the kit went out) must never move the store on, let alone count as the kit's confirmation.
    const int command = byteAt(payload, 1);
    const bool kitReadAnswer = command == Command::readState && editBufferKit == EditBufferKit::taken &&
                               step == Step::modalitySent && echoesArguments(payload, DataKind::kit, kitInEditBuffer);
    if (command != awaitedCommand() && !kitReadAnswer)
        return;

    if (abandoned->load() || !isAccepted(payload))
    {
        finish();
        return;
    }

    if (kitReadAnswer) // store the edit-buffer kit it carries, from the modality step on
    {
        const auto skipped = juce::jmin<size_t>(4, payload.getSize());
        kitBytes =
            juce::MemoryBlock(static_cast<const char*>(payload.getData()) + skipped, payload.getSize() - skipped);
        sendNext(modalityMessage(Modality::upload));
        return;
    }

    switch (step)
    {
    case Step::modalitySent:
    {
        step = Step::kitSent;
        auto arguments = sysExBytes({DataKind::kit, slot, slotWriteTrailer});
        arguments.append(kitBytes.getData(), kitBytes.getSize());
        sendNext(buildSysEx(Command::writeSlot, arguments));
        break;
    }
    case Step::kitSent:
    {
        if (name.isEmpty())
        {
            succeed();
            return;
        }
        step = Step::nameSent;
        auto arguments = sysExBytes({DataKind::kitName, slot, slotWriteTrailer});
        const auto text = nameText(name);
        arguments.append(text.getData(), text.getSize());
        sendNext(buildSysEx(Command::writeSlot, arguments));
        break;
    }
    case Step::nameSent:
        succeed();
        break;
    }
}

} // namespace Quorvel::ZEPH
