/*
 * Sends a pattern name to a slot in one write-slot message: the kind, the slot and a zero byte,
 * then the text as KitStateSaver::nameText encodes it.
 */
#include "TextSetter.h"

#include "KitStateSaver.h"

namespace Quorvel::ZEPH
{

TextSetter::TextSetter(ZEPHAudioProcessor& hub, int slotNumber, juce::String name)
    : AcknowledgedRequest(hub, Command::writeSlot)
    , slot(slotNumber)
    , text(std::move(name))
{
}

void TextSetter::start()
{
    auto arguments = sysExBytes({DataKind::patternName, slot, 0x00});
    const auto bytes = KitStateSaver::nameText(text);
    arguments.append(bytes.getData(), bytes.getSize());
    begin(Timeouts::exchangeMs, buildSysEx(Command::writeSlot, arguments));
}

} // namespace Quorvel::ZEPH
