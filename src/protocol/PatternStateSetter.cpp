/*
 * Builds and sends one pattern block, addressed to a slot or to the edit buffer, and waits for its
 * acknowledgement. The constructor and blockMessage() both take the command from commandFor(), so
 * the reply awaited matches the message sent.
 */
#include "PatternStateSetter.h"

#include "../devicelink/ZEPHAudioProcessor.h"

namespace Quorvel::ZEPH
{
namespace
{
int commandFor(int slot)
{
    return slot >= 0 ? Command::writeSlot : Command::setState;
}
} // namespace

PatternStateSetter::PatternStateSetter(ZEPHAudioProcessor& hub, int number, juce::MemoryBlock bytes, int flags,
                                       int slotNumber)
    : AcknowledgedRequest(hub, commandFor(slotNumber))
    , blockBytes(std::move(bytes))
    , blockNumber(number)
    , blockFlags(flags)
    , slot(slotNumber)
{
}

juce::MidiMessage PatternStateSetter::blockMessage(int number, const juce::MemoryBlock& bytes, int flags,
                                                   int slotNumber)
{
    // Number and flags share one byte, so the flags must not overlap the number's bits: block 3
    // with flag 0x40 gives 0x43. Only the slot form carries a slot byte.
    auto arguments = slotNumber >= 0 ? sysExBytes({DataKind::patternBlock, slotNumber, number | flags})
                                     : sysExBytes({DataKind::patternBlock, number | flags});
    if (bytes.isEmpty())
        arguments.append("\0\0\0\0", 4); // the device takes four zero bytes for a track without data
    else
        arguments.append(bytes.getData(), bytes.getSize());
    return buildSysEx(commandFor(slotNumber), arguments);
}

void PatternStateSetter::start()
{
    processor.setCurrentTransfer(this);
    begin(Timeouts::exchangeMs, blockMessage(blockNumber, blockBytes, blockFlags, slot));
}

} // namespace Quorvel::ZEPH
