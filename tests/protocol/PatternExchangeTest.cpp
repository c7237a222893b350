#include "support/DeviceHarness.h"
#include "support/RoutingHarness.h"
#include "support/SysExBytes.h"

#include <protocol/PatternBlockWrite.h>
#include <protocol/PatternReader.h>

#include <gtest/gtest.h>

using namespace Kitrestore::Testing;
namespace BlockFlags = Quorvel::ZEPH::BlockFlags;
using Quorvel::ZEPH::PatternBlockWrite;
using Quorvel::ZEPH::PatternReader;

namespace
{

void answer(RoutingHarness& harness, const std::vector<int>& payload)
{
    harness.processor->dispatchSysEx(deviceFrame(payload));
}

std::vector<int> requestedBlocks(RoutingHarness& harness)
{
    std::vector<int> blocks;
    for (const auto& m : harness.takeSentSysEx())
        blocks.push_back(sentPayload(m).back());
    return blocks;
}

struct Read
{
    explicit Read(RoutingHarness& harness, int mask)
    {
        harness.takeSentSysEx();
        Quorvel::ZEPH::startRequest<PatternReader>(
            *harness.processor,
            [this](juce::Array<juce::MemoryBlock> b, const std::bitset<12>&)
            {
                blocks = b;
                ++calls;
            },
            mask);
    }
    juce::Array<juce::MemoryBlock> blocks;
    int calls = 0;
};

} // namespace

TEST(PatternExchange, ReadSkipsAbsentTracks)
{
    RoutingHarness harness;
    Read read(harness, 0xFFF);
    EXPECT_EQ(requestedBlocks(harness), (std::vector<int>{0x00}));
    answer(harness, {0x00, 0x37, 0x03, 0x00, 0x00, 0x02, 0x10, 0x32}); // only track 1
    EXPECT_EQ(requestedBlocks(harness), (std::vector<int>{0x01}));
    answer(harness, {0x00, 0x37, 0x03, 0x01, 0x00, 0x00, 0x01, 0x01, 0x00, 0x7F});
    EXPECT_TRUE(requestedBlocks(harness).empty());
    ASSERT_EQ(read.calls, 1);
    ASSERT_EQ(read.blocks.size(), 13);
    EXPECT_EQ(read.blocks[0], juce::MemoryBlock("\x10\x32", 2));
    EXPECT_EQ(read.blocks[1].getSize(), 4u);
    for (int k = 2; k <= 12; ++k)
        EXPECT_TRUE(read.blocks[k].isEmpty());
}

TEST(PatternExchange, NoTracksAskForBlockTwelveUnlessTheMaskIsClear)
{
    const std::pair<int, int> cases[] = {{0xFFF, 0x0C}, {0, 0x01}}; // track mask, the block asked after block 0
    for (const auto& [mask, next] : cases)
    {
        SCOPED_TRACE(mask);
        RoutingHarness harness;
        Read read(harness, mask);
        requestedBlocks(harness);
        answer(harness, {0x00, 0x37, 0x03, 0x00, 0x00, 0x00, 0x10, 0x32});
        EXPECT_EQ(requestedBlocks(harness), (std::vector<int>{next}));
        if (next == 0x0C)
        {
            answer(harness, {0x00, 0x37, 0x03, 0x0C, 0x00, 0x00});
            EXPECT_EQ(read.calls, 1); // block 12 ends the read
        }
    }
}

TEST(PatternExchange, AnswersToOtherReadsAndBlocksNotAskedForAreIgnored)
{
    RoutingHarness harness;
    Read read(harness, 0xFFF);
    // The kit read's answer, as long as a settings block, and the song's: not this read's.
    answer(harness, {0x00, 0x37, 0x00, 0x00, 0x00, 0x0E, 0x10, 0x32});
    answer(harness, {0x00, 0x37, 0x04, 0x00, 0x03, 0x05, 0x01, 0x02});
    EXPECT_EQ(requestedBlocks(harness), (std::vector<int>{0x00}));

    answer(harness, {0x00, 0x37, 0x03, 0x00, 0x00, 0x0E, 0x10, 0x32}); // tracks 1..3
    EXPECT_EQ(requestedBlocks(harness), (std::vector<int>{0x01}));
    answer(harness, {0x00, 0x37, 0x03, 0x00, 0x00, 0x00, 0x10, 0x32}); // the settings block again, a duplicate
    answer(harness, {0x00, 0x37, 0x03, 0x02, 0x00, 0x00, 0x05});       // block 2 before it was asked for
    EXPECT_TRUE(requestedBlocks(harness).empty());
    EXPECT_EQ(harness.processor->getNumSysExReceivers(), 1);

    answer(harness, {0x00, 0x37, 0x03, 0x01, 0x00, 0x00, 0x01});
    answer(harness, {0x00, 0x37, 0x03, 0x02, 0x00, 0x00, 0x02});
    answer(harness, {0x00, 0x37, 0x03, 0x03, 0x00, 0x00, 0x03});
    ASSERT_EQ(read.calls, 1);
    for (int k = 1; k <= 3; ++k)
    {
        ASSERT_EQ(read.blocks[k].getSize(), 1u) << k;
        EXPECT_EQ(static_cast<int>(read.blocks[k][0]), k);
    }
    EXPECT_EQ(read.blocks[0], juce::MemoryBlock("\x10\x32", 2));
}

TEST(PatternExchange, RefusalOfTheBlockAskedForEndsTheRead)
{
    for (const auto& refusal : {std::vector<int>{0x01, 0x37, 0x03, 0x00, 0x00, 0x00}, std::vector<int>{0x01, 0x37}})
    {
        RoutingHarness harness;
        Read read(harness, 0xFFF);
        answer(harness, {0x01, 0x37, 0x00, 0x00}); // the kit read's refusal
        EXPECT_EQ(harness.processor->getNumSysExReceivers(), 1);
        answer(harness, refusal);
        EXPECT_EQ(read.calls, 0);
        EXPECT_EQ(harness.processor->getNumSysExReceivers(), 0);
    }
}

TEST(PatternExchange, TrackReplyWithAnImpossibleBlockNumberIsIgnored)
{
    RoutingHarness harness;
    Read read(harness, 0xFFF);
    answer(harness, {0x00, 0x37, 0x03, 0x00, 0x00, 0x02, 0x10, 0x32});
    requestedBlocks(harness);
    answer(harness, {0x00, 0x37, 0x03, 0x0D, 0x00, 0x00, 0x05});
    EXPECT_TRUE(requestedBlocks(harness).empty());
    answer(harness, {0x00, 0x37, 0x03, 0x01, 0x00, 0x00, 0x00});
    EXPECT_EQ(read.calls, 1);
}

TEST(PatternExchange, SetterMessages)
{
    RoutingHarness harness;
    harness.takeSentSysEx();
    juce::MemoryBlock twenty(20);
    twenty.fillWith(0x05);
    bool done = false;
    Quorvel::ZEPH::startRequest<PatternBlockWrite>(
        *harness.processor, [&] { done = true; }, 4, twenty, BlockFlags::editBuffer, -1);
    const auto sent = sentPayload(harness.takeSentSysEx().at(0));
    EXPECT_EQ(std::vector<int>(sent.begin(), sent.begin() + 3), (std::vector<int>{0x36, 0x03, 0x14}));
    EXPECT_EQ(sent.size(), 23u);
    answer(harness, {0x00, 0x28});
    EXPECT_FALSE(done);
    answer(harness, {0x00, 0x36});
    EXPECT_TRUE(done);

    Quorvel::ZEPH::startRequest<PatternBlockWrite>(*harness.processor, nullptr, 12, juce::MemoryBlock(),
                                                   BlockFlags::firstStore, 7);
    EXPECT_EQ(sentPayload(harness.takeSentSysEx().at(0)),
              (std::vector<int>{0x28, 0x03, 0x07, 0x6C, 0x00, 0x00, 0x00, 0x00}));
    answer(harness, {0x00, 0x28});
}

TEST(PatternExchange, UpdaterMergesTrackChangesIntoOneRead)
{
    DeviceHarness harness;
    ASSERT_TRUE(harness.startEngine());
    ASSERT_TRUE(harness.connect(5000));
    harness.device->setCommandLatencyMs(0x37, 300);
    auto settingsReads = [&]
    {
        int reads = 0;
        for (const auto& m : harness.sentToDevice(0x37))
            if (m[7] == 0x03 && m[8] == 0x00)
                ++reads;
        return reads;
    };

    // Track 3 changes: the updater starts a read at once.
    harness.device->sendUnsolicited(zephsim::ZephDrumModel::tracksChangedNotice(0, 0, 0, 0x08));
    ASSERT_TRUE(pumpUntil([&] { return settingsReads() == 1; }, 3000));
    EXPECT_FALSE(harness.processor->isPatternUpdaterReady());

    // Tracks 1 and 7 change while it is in flight: they wait, merged.
    harness.device->sendUnsolicited(zephsim::ZephDrumModel::tracksChangedNotice(0, 0, 0, 0x02));
    harness.device->sendUnsolicited(zephsim::ZephDrumModel::tracksChangedNotice(0, 0, 1, 0x00));
    ASSERT_TRUE(pumpUntil([&] { return harness.processor->getChangedTracks() == 0x041; }, 3000));
    EXPECT_EQ(settingsReads(), 1);

    // The first read completes; a later tick reads the merged tracks, once.
    ASSERT_TRUE(pumpUntil([&] { return settingsReads() == 2; }, 5000));
    EXPECT_EQ(harness.processor->getChangedTracks(), 0);
    ASSERT_TRUE(pumpUntil([&] { return harness.processor->isPatternUpdaterReady(); }, 5000));
    pumpFor(700);
    EXPECT_EQ(settingsReads(), 2);
}
