/*
 * Writes a pattern slot's name in a single acknowledged request: kind, slot and a zero byte,
 * followed by the text as KitWrite::nameText converts it.
 */
#include "PatternNameWrite.h"

#include "KitWrite.h"

namespace Quorvel::ZEPH
{

PatternNameWrite::PatternNameWrite(ZEPHAudioProcessor& hub, int slotNumber, juce::String name)
    : AcknowledgedRequest(hub, Command::writeSlot)
    , slot(slotNumber)
    , text(std::move(name))
{
}

void PatternNameWrite::start()
{
    auto arguments = sysExBytes({DataKind::patternName, slot, 0x00});
    const auto bytes = KitWrite::nameText(text);
    arguments.append(bytes.getData(), bytes.getSize());
    begin(Timeouts::exchangeMs, buildSysEx(Command::writeSlot, arguments));
}

} // namespace Quorvel::ZEPH
