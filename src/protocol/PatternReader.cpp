#include "PatternReader.h"

#include "../devicelink/ZEPHAudioProcessor.h"

namespace Quorvel::ZEPH
{
namespace
{
constexpr int lastBlock = 12;
} // namespace

PatternReader::PatternReader(ZEPHAudioProcessor& hub, int mask)
    : CompletingRequest(hub)
    , trackMask(static_cast<unsigned long>(mask & 0xFFF))
{
    blocks.resize(13);
}

void PatternReader::start()
{
    processor.setCurrentTransfer(this);
    begin(Timeouts::patternReadMs, buildSysEx(Command::readState, {DataKind::patternBlock, 0x00}));
}

void PatternReader::requestBlock(int block)
{
    if (block > lastBlock)
    {
        succeed();
        return;
    }
    sendNext(buildSysEx(Command::readState, {DataKind::patternBlock, block}));
}

void PatternReader::sysExReceived(const juce::MemoryBlock& payload)
{
    // Only the answer to the block asked for: another read's answer, or a block nobody asked for, is not this one's.
    if (!isReplyTo(payload, Command::readState) || !echoesArguments(payload, DataKind::patternBlock, current))
        return;

    if (!isAccepted(payload) || payload.getSize() < 6)
    {
        finish();
        return;
    }

    // Moved, not copied, into place: JUCE's copy assignment of an empty block hands memcpy a null pointer.
    juce::MemoryBlock data(static_cast<const char*>(payload.getData()) + 6, payload.getSize() - 6);

    if (current == 0)
    {
        for (int k = 1; k <= 6; ++k)
            present[static_cast<size_t>(k - 1)] = ((byteAt(payload, 5) >> k) & 1) != 0;
        for (int k = 7; k <= 12; ++k)
            present[static_cast<size_t>(k - 1)] = ((byteAt(payload, 4) >> (k - 7)) & 1) != 0;
        blocks.getReference(0) = std::move(data);

        // Right after the settings block, absent tracks are skipped only while their mask bit is set.
        int next = ++current;
        while (!isPresent(next) && next < lastBlock && trackMask[static_cast<size_t>(next - 1)])
            next = ++current;
        requestBlock(next);
        return;
    }

    blocks.getReference(current) = std::move(data);
    int next = ++current;
    while (next <= lastBlock && !isPresent(next))
        next = ++current;
    requestBlock(next);
}

} // namespace Quorvel::ZEPH
