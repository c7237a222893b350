#include "NameReader.h"

#include "../devicelink/ZEPHAudioProcessor.h"

namespace Quorvel::ZEPH
{
namespace
{
constexpr int silentTicksAllowed = 5;
} // namespace

NameReader::NameReader(ZEPHAudioProcessor& hub, int nameKind, juce::String text)
    : CompletingRequest(hub)
    , kind(nameKind)
    , statusText(std::move(text))
{
    for (int i = 0; i < numSlots; ++i)
        names.add({});
}

void NameReader::start()
{
    processor.setCurrentTransfer(this);
    ticks = 0;
    begin(Timeouts::nameReadTickMs, nextRequest());
}

void NameReader::requestNext()
{
    processor.setCurrentTransfer(this);
    ticks = 0;
    processor.sendMidiMessage(nextRequest());
}

juce::MidiMessage NameReader::nextRequest()
{
    const int slot = ++index;
    processor.setBusy(true, statusText, static_cast<float>(slot) / 100.0f);
    return buildSysEx(Command::readNames, {kind, slot & 0x7F, 0x00});
}

void NameReader::timerCallback()
{
    if (++ticks > silentTicksAllowed)
        finish();
}

void NameReader::sysExReceived(const juce::MemoryBlock& payload)
{
    if (isDone())
        return;

    if (index.load() > numSlots)
    {
        succeed();
        return;
    }

    if (payload.getSize() <= 5 || isNotificationCommand(byteAt(payload, 0)) ||
        byteAt(payload, 1) != Command::readNames || byteAt(payload, 2) != kind)
        return;

    if (isAccepted(payload) && byteAt(payload, 3) == index.load())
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

void NameReader::completed()
{
    // Not busy any more by the time the names are handed on.
    processor.setBusy(false, {}, 0.0f);
    deliver(names);
}

void NameReader::ended()
{
    processor.setBusy(false, {}, 0.0f);
}

} // namespace Quorvel::ZEPH
