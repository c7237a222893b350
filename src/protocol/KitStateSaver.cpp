/*
 * Stores a kit in a slot through a chain of messages, each sent when the reply to the one before
 * it is accepted: modality request, kit bytes, then the name if there is one. The step counter
 * tells the kit's confirmation from the name's, as both answer the same command. A refusal or a
 * raised abandon flag ends the chain without success.
 */
#include "KitStateSaver.h"

#include "../devicelink/ZEPHAudioProcessor.h"
#include "ModalityEnabler.h"

namespace Quorvel::ZEPH
{

KitStateSaver::KitStateSaver(ZEPHAudioProcessor& hub, int slotNumber, juce::String kitName, juce::MemoryBlock kit,
                             AbandonFlag abandonFlag, EditBufferKit whatToDoWithEditBufferKit)
    : CompletingRequest(hub)
    , kitBytes(std::move(kit))
    , slot(slotNumber)
    , name(std::move(kitName))
    , abandoned(std::move(abandonFlag))
    , editBufferKit(whatToDoWithEditBufferKit)
{
}

juce::MemoryBlock KitStateSaver::nameText(const juce::String& text)
{
    juce::MemoryOutputStream out;
    // The cut counts characters, not bytes, and comes before line feeds are expanded, so the
    // result can exceed 30 bytes: thirty two-byte letters give 60.
    out.writeText(text.substring(0, 30), false, false, "\r\n");
    return out.getMemoryBlock();
}

void KitStateSaver::start()
{
    // The step moves on before the saver listens: a reply can be dispatched as soon as it does.
    step = 2;
    begin(Timeouts::exchangeMs, modalityMessage(Modality::upload));
}

void KitStateSaver::sendModality()
{
    ++step;
    processor.sendMidiMessage(modalityMessage(Modality::upload));
}

void KitStateSaver::sysExReceived(const juce::MemoryBlock& payload)
{
    // The length test must come before byte 1 is read as the command below.
    if (isDone() || payload.getSize() < 2 || isNotificationCommand(byteAt(payload, 0)))
        return;

    const int command = byteAt(payload, 1);
    const bool takesKitRead = editBufferKit == EditBufferKit::taken;
    if (command != Command::setModality && command != Command::writeSlot &&
        !(command == Command::readState && takesKitRead))
        return;

    // The flag is looked at only for commands that pass the filter above, and its pointer must not
    // be null.
    if (abandoned->load() || !isAccepted(payload))
    {
        finish();
        return;
    }

    if (command == Command::setModality)
    {
        ++step;
        auto arguments = sysExBytes({DataKind::kit, slot, 0x00});
        arguments.append(kitBytes.getData(), kitBytes.getSize());
        processor.sendMidiMessage(buildSysEx(Command::writeSlot, arguments));
    }
    else if (command == Command::writeSlot && step < 4)
    {
        // Without a kit read in between, step is 2 at the start, 3 once the kit is sent and 4
        // here, so the next write reply is taken as the name's.
        ++step;
        if (name.isEmpty())
        {
            succeed();
            return;
        }
        auto arguments = sysExBytes({DataKind::kitName, slot, 0x00});
        const auto text = nameText(name);
        arguments.append(text.getData(), text.getSize());
        processor.sendMidiMessage(buildSysEx(Command::writeSlot, arguments));
    }
    else if (command == Command::writeSlot)
    {
        succeed();
    }
    else // a kit read's answer: store the edit-buffer kit it carries
    {
        // Limiting the skip to the payload's size keeps the unsigned subtraction from wrapping: a
        // three-byte reply gives an empty kit.
        kitBytes =
            juce::MemoryBlock(static_cast<const char*>(payload.getData()) + juce::jmin<size_t>(4, payload.getSize()),
                              payload.getSize() - juce::jmin<size_t>(4, payload.getSize()));
        sendModality();
    }
}

} // namespace Quorvel::ZEPH
