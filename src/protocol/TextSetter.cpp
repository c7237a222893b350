#include "TextSetter.h"

#include "../devicelink/ZEPHAudioProcessor.h"
#include "KitStateSaver.h"

namespace Quorvel::ZEPH
{

TextSetter::TextSetter(ZEPHAudioProcessor& hub, int slotNumber, juce::String name)
    : AcknowledgedRequest(hub, 0x28)
    , slot(slotNumber)
    , text(std::move(name))
{
}

void TextSetter::start()
{
    auto arguments = sysExBytes({kind, slot, 0x00});
    const auto bytes = KitStateSaver::nameText(text);
    arguments.append(bytes.getData(), bytes.getSize());
    begin(5000, buildSysEx(0x28, arguments));
}

TextNamesRetriver::TextNamesRetriver(ZEPHAudioProcessor& hub, int nameKind, juce::String text)
    : SysExReceiver(hub)
    , kind(nameKind)
    , statusText(std::move(text))
{
    for (int i = 0; i < numSlots; ++i)
        names.add({});
}

void TextNamesRetriver::requestNext()
{
    processor.setCurrentTransfer(this);
    if (timerPending)
    {
        timerPending = false;
        startTimer(1000);
        listen();
    }
    ticks = 0;
    const int slot = ++index;
    processor.setBusy(true, statusText, static_cast<float>(slot) / 100.0f);
    processor.sendMidiMessage(buildSysEx(0x29, {kind, slot & 0x7F, 0x00}));
}

void TextNamesRetriver::timerCallback()
{
    if (++ticks > 5)
        finish();
}

void TextNamesRetriver::sysExReceived(const juce::MemoryBlock& payload)
{
    if (isDone())
        return;

    if (index.load() > numSlots)
    {
        succeeded = true;
        finish();
        return;
    }

    if (payload.getSize() <= 5 || byteAt(payload, 1) != 0x29 || byteAt(payload, 2) != kind)
        return;

    if (byteAt(payload, 0) == 0x00 && byteAt(payload, 3) == index.load())
    {
        const auto* text = static_cast<const char*>(payload.getData()) + 5;
        const auto length = payload.getSize() - 5;
        size_t end = 0;
        while (end < length && text[end] != 0)
            ++end;
        names.set(index.load() - 1, juce::String::fromUTF8(text, static_cast<int>(end)).trim());
    }
    requestNext();
}

void TextNamesRetriver::receiverFinished()
{
    processor.setBusy(false, {}, 0.0f);
    stopTimer();
    if (succeeded && callback)
        callback();
}

} // namespace Quorvel::ZEPH
