/*
 * Each write class only builds its message; the shared base sends it and waits for a reply echoing
 * its command, whose status decides between success and refusal.
 */
#include "AcknowledgedWrite.h"

#include "SysExFrames.h"
#include "Timeouts.h"

namespace Quorvel::ZEPH
{

// The echo is read from message because write has already been moved from, so message must stay
// declared before echo. Data bytes 0 to 4 are the header, which puts the command at 5.
AcknowledgedWrite::AcknowledgedWrite(juce::MidiMessage write)
    : RequestSequence(Timeouts::exchangeMs)
    , message(std::move(write))
    , echo(message.getSysExDataSize() > 5 ? message.getSysExData()[5] : 0)
{
}

ExchangeStep AcknowledgedWrite::start(juce::int64 nowMs)
{
    return begin(message, nowMs);
}

ExchangeStep AcknowledgedWrite::answer(const juce::uint8* payload, size_t size, juce::uint64 arrival, juce::int64)
{
    if (!isReplyTo(payload, size, arrival, echo))
        return waitOn();
    return isAccepted(payload) ? succeed() : end(Outcome::refused);
}

PatternBlockWrite::PatternBlockWrite(int blockNumber, const juce::MemoryBlock& blockBytes, int blockFlags, int slot)
    : AcknowledgedWrite(patternBlockMessage(blockNumber, blockBytes, blockFlags, slot))
{
}

PatternNameWrite::PatternNameWrite(int slot, const juce::String& name)
    : AcknowledgedWrite(slotNameMessage(DataKind::patternName, slot, name))
{
}

SongWrite::SongWrite(const juce::MemoryBlock& record)
    : AcknowledgedWrite(songWriteMessage(record))
{
}

} // namespace Quorvel::ZEPH
