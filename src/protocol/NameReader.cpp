#include "NameReader.h"

#include "SysExFrames.h"
#include "Timeouts.h"

#include <string>

namespace Quorvel::ZEPH
{
namespace
{
constexpr int silentTicksAllowed = 5;
} // namespace

NameReader::NameReader(int nameKind, SlotAsked slotAsked)
    : RequestSequence(Timeouts::nameReadTickMs)
    , kind(nameKind)
    , asked(std::move(slotAsked))
{
    for (int i = 0; i < numSlots; ++i)
        names.add({});
}

ExchangeStep NameReader::start(juce::int64 nowMs)
{
    ticks = 0;
    nextTick = nowMs + Timeouts::nameReadTickMs;
    return begin(nextRequest(), nowMs);
}

juce::MidiMessage NameReader::nextRequest()
{
    const int slot = ++index;
    if (asked)
        asked(slot);
    return buildSysEx(Command::readNames, {kind, slot & 0x7F, 0x00});
}

ExchangeStep NameReader::timeUp(juce::int64)
{
    if (++ticks > silentTicksAllowed)
        return end(Outcome::unanswered);
    nextTick += Timeouts::nameReadTickMs;
    setDeadline(nextTick);
    return waitOn();
}

ExchangeStep NameReader::answer(const juce::uint8* payload, size_t size, juce::uint64, juce::int64)
{
    if (hasEnded())
        return waitOn();
    if (index > numSlots)
        return succeed();
    if (size <= 5 || isNotificationCommand(payload[0]) || payload[1] != Command::readNames || payload[2] != kind)
        return waitOn();

    if (isAccepted(payload) && payload[3] == index)
    {
        const auto* text = reinterpret_cast<const char*>(payload) + 5;
        const auto length = size - 5;
        size_t end = 0;
        while (end < length && text[end] != 0)
            ++end;
        // A name is the device's text, and a device or a cable can garble it: bytes that are not UTF-8 are shown as
        // what they are not, instead of being handed to a decoder that reads past them.
        std::string bytes(text, end);
        if (!juce::CharPointer_UTF8::isValidString(bytes.c_str(), static_cast<int>(end)))
            for (auto& c : bytes)
                c = static_cast<unsigned char>(c) < 0x80 ? c : '?';
        names.set(index - 1, juce::String::fromUTF8(bytes.c_str(), static_cast<int>(end)).trim());
    }
    ticks = 0;
    return sendNext(nextRequest());
}

} // namespace Quorvel::ZEPH
