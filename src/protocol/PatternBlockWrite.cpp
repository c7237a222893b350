/*
 * Sends one pattern block to a slot or to the edit buffer and waits for the acknowledgement of the
 * matching command.
 */
#include "PatternBlockWrite.h"

#include "../devicelink/ZEPHAudioProcessor.h"

namespace Quorvel::ZEPH
{
namespace
{
int commandFor(int slot)
{
    // Slot 0 is a real slot, so only negative numbers select the edit buffer.
    return slot >= 0 ? Command::writeSlot : Command::setState;
}
} // namespace

PatternBlockWrite::PatternBlockWrite(ZEPHAudioProcessor& hub, int number, juce::MemoryBlock bytes, int flags,
                                     int slotNumber)
    : AcknowledgedRequest(hub, commandFor(slotNumber))
    , blockBytes(std::move(bytes))
    , blockNumber(number)
    , blockFlags(flags)
    , slot(slotNumber)
{
}

juce::MidiMessage PatternBlockWrite::blockMessage(int number, const juce::MemoryBlock& bytes, int flags, int slotNumber)
{
    return patternBlockMessage(number, bytes, flags, slotNumber);
}

void PatternBlockWrite::start()
{
    // Registered before begin(), since a reply can be dispatched as soon as the request listens.
    processor.setCurrentTransfer(this);
    begin(Timeouts::exchangeMs, blockMessage(blockNumber, blockBytes, blockFlags, slot));
}

} // namespace Quorvel::ZEPH
