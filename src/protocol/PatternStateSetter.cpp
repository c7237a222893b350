#include "PatternStateSetter.h"

#include "../devicelink/ZEPHAudioProcessor.h"

namespace Quorvel::ZEPH
{

PatternStateSetter::PatternStateSetter(ZEPHAudioProcessor& hub, int number, juce::MemoryBlock bytes, int flags,
                                       int slotNumber)
    : AcknowledgedRequest(hub, slotNumber >= 0 ? 0x28 : 0x36)
    , blockBytes(std::move(bytes))
    , blockNumber(number)
    , blockFlags(flags)
    , slot(slotNumber)
{
}

juce::MidiMessage PatternStateSetter::blockMessage(int number, const juce::MemoryBlock& bytes, int flags, int slot)
{
    auto arguments = slot >= 0 ? sysExBytes({0x03, slot, number | flags}) : sysExBytes({0x03, number | flags});
    if (bytes.isEmpty())
        arguments.append("\0\0\0\0", 4); // the device takes four zero bytes for a track without data
    else
        arguments.append(bytes.getData(), bytes.getSize());
    return buildSysEx(slot >= 0 ? 0x28 : 0x36, arguments);
}

void PatternStateSetter::start()
{
    processor.setCurrentTransfer(this);
    begin(5000, blockMessage(blockNumber, blockBytes, blockFlags, slot));
}

bool PatternStateSetter::takesReply()
{
    return order == nullptr || order->claim(orderPosition, processor.getDispatchCount());
}

} // namespace Quorvel::ZEPH
