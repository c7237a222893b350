#include "PatternReader.h"

#include "SysExFrames.h"
#include "Timeouts.h"

namespace Quorvel::ZEPH
{
namespace
{
constexpr int lastBlock = 12;
} // namespace

PatternReader::PatternReader(int mask)
    : RequestSequence(Timeouts::patternReadMs)
    , trackMask(static_cast<unsigned long>(mask & allTracks))
{
    blocks.resize(13);
}

ExchangeStep PatternReader::start(juce::int64 nowMs)
{
    return begin(buildSysEx(Command::readState, {DataKind::patternBlock, 0x00}), nowMs);
}

ExchangeStep PatternReader::requestBlock(int block)
{
    if (block > lastBlock)
        return succeed();
    return sendNext(buildSysEx(Command::readState, {DataKind::patternBlock, block}));
}

ExchangeStep PatternReader::answer(const juce::uint8* payload, size_t size, juce::uint64 arrival, juce::int64)
{
    // Only the answer to the block asked for: another read's answer, or a block nobody asked for, is not this one's.
    if (!isReplyTo(payload, size, arrival, Command::readState) ||
        !echoesArguments(payload, size, DataKind::patternBlock, current))
        return waitOn();

    if (!isAccepted(payload) || size < 6)
        return end(Outcome::refused);

    juce::MemoryBlock data(payload + 6, size - 6);
    if (current == 0)
    {
        for (int k = 1; k <= 6; ++k)
            present[static_cast<size_t>(k - 1)] = ((payload[5] >> k) & 1) != 0;
        for (int k = 7; k <= 12; ++k)
            present[static_cast<size_t>(k - 1)] = ((payload[4] >> (k - 7)) & 1) != 0;
        blocks.getReference(0) = std::move(data);

        // Right after the settings block, absent tracks are skipped only while their mask bit is set.
        int next = ++current;
        while (!isPresent(next) && next < lastBlock && trackMask[static_cast<size_t>(next - 1)])
            next = ++current;
        return requestBlock(next);
    }

    blocks.getReference(current) = std::move(data);
    int next = ++current;
    while (next <= lastBlock && !isPresent(next))
        next = ++current;
    return requestBlock(next);
}

} // namespace Quorvel::ZEPH
