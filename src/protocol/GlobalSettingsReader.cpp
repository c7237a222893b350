/*
 * Reads the settings one after another: each accepted reply is stored and triggers the next
 * request, until the seventh ends the exchange. The step counter ties requests to replies, as
 * replies are matched by command and not by setting.
 */
#include "GlobalSettingsReader.h"

#include "SysExFrames.h"
#include "Timeouts.h"

namespace Quorvel::ZEPH
{

GlobalSettingsReader::GlobalSettingsReader()
    : RequestSequence(Timeouts::exchangeMs)
{
}

ExchangeStep GlobalSettingsReader::start(juce::int64 nowMs)
{
    return begin(nextRequest(), nowMs);
}

juce::MidiMessage GlobalSettingsReader::nextRequest()
{
    // The counter moves on as the request is built, so while a reply is awaited step is 1 to 7 and
    // its value belongs at step - 1.
    const auto setting = readOrder[static_cast<size_t>(step++)];
    return buildSysEx(Command::readGlobalSetting, {(setting >> 8) & 0xFF, setting & 0xFF});
}

ExchangeStep GlobalSettingsReader::answer(const juce::uint8* payload, size_t size, juce::uint64 arrival, juce::int64)
{
    if (!isReplyTo(payload, size, arrival, Command::readGlobalSetting) || step < 1 || step > 7)
        return waitOn();
    if (!isAccepted(payload))
        return end(Outcome::refused);

    const bool hasValue = size > 4;
    const int value = hasValue ? static_cast<int>(static_cast<juce::int8>(payload[4])) : 0;
    auto& slot = values[static_cast<size_t>(step - 1)];

    switch (step)
    {
    case 1: // a device without knob behaviour answers without a value
        slot = hasValue ? value : -1;
        break;
    case 2:
        // Without a value the slot keeps its initial 0 and the chain still goes on.
        if (hasValue)
            slot = value != 0 ? 1 : 0;
        break;
    default:
        if (!hasValue)
            return waitOn(); // until the clock runs out
        slot = step == 7 ? value : (value != 0 ? 1 : 0);
        break;
    }

    if (step == 7)
        return succeed();
    return sendNext(nextRequest());
}

} // namespace Quorvel::ZEPH
