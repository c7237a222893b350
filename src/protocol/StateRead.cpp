/*
 * Sends one read-state request and keeps the data its answer carries. A payload that is not this
 * read's leaves the exchange waiting; a matching one ends it.
 */
#include "StateRead.h"

#include "SysExFrames.h"
#include "Timeouts.h"

namespace Quorvel::ZEPH
{

StateRead::StateRead(int first, int second, size_t minimumSize)
    : RequestSequence(Timeouts::exchangeMs)
    , firstArgument(first)
    , secondArgument(second)
    , minimumAnswer(minimumSize)
{
}

ExchangeStep StateRead::start(juce::int64 nowMs)
{
    return begin(buildSysEx(Command::readState, {firstArgument, secondArgument}), nowMs);
}

ExchangeStep StateRead::answer(const juce::uint8* payload, size_t size, juce::uint64 arrival, juce::int64)
{
    if (!isReplyTo(payload, size, arrival, Command::readState) ||
        !echoesArguments(payload, size, firstArgument, secondArgument))
        return waitOn();
    if (!isAccepted(payload) || size < minimumAnswer)
        return end(Outcome::refused);
    // size - 4 cannot wrap: echoesArguments turns away accepted answers under 4 bytes. The
    // shortest song answer, 5 bytes, leaves one data byte.
    data = juce::MemoryBlock(payload + 4, size - 4);
    return succeed();
}

KitReader::KitReader()
    : StateRead(DataKind::kit, kitInEditBuffer, 6)
{
}

SongReader::SongReader()
    : StateRead(DataKind::song, 0x00, 5)
{
}

} // namespace Quorvel::ZEPH
