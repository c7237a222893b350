/*
 * Feeds pattern blocks to the mirror, or a single block straight to readTrackBlock, and checks the
 * steps, velocities, step values and lanes that come out. The first of the thirteen blocks holds
 * length and swing, which land in parameters; the other twelve hold tracks, and a bit mask picks
 * which of them are applied. Track numbers do not follow block numbers: block 7 feeds track 0,
 * block 9 track 2 and block 10 track 3. The model lasts between calls on one harness, so some
 * tests apply a second pattern and look at what stayed.
 */
#include "support/RoutingHarness.h"

#include <devicedata/PatternPreset.h>
#include <devicedata/ZEPHProcessorParameter.h>
#include <presets/FactoryCatalogue.h>
#include <protocol/SysExFrames.h>

#include <gtest/gtest.h>

using namespace Kitrestore::Testing;
using Quorvel::ZEPH::PatternModel;

namespace
{

juce::MemoryBlock bytes(std::initializer_list<int> values)
{
    return Quorvel::ZEPH::sysExBytes(values);
}

/** Length 16 and swing 60 unless told otherwise, and one track block. */
juce::Array<juce::MemoryBlock> patternWith(int block, const juce::MemoryBlock& track,
                                           const juce::MemoryBlock& settings = bytes({0x10, 0x3C}))
{
    juce::Array<juce::MemoryBlock> blocks;
    blocks.add(settings);
    // Every position is filled, with an empty block for an unused track, so that a block's index
    // stays equal to its number.
    for (int k = 1; k <= 12; ++k)
        blocks.add(k == block ? track : juce::MemoryBlock());
    return blocks;
}

} // namespace

TEST(PatternReader, FactoryPatternOneKickAndHats)
{
    RoutingHarness harness;
    harness.processor->getMirror().applyPatternBlocks(Quorvel::Products::ZEPH::FactoryCatalogue::patternBlocks(1),
                                                      0xFFF);

    const auto model = harness.processor->getMirror().getPatternModel();
    const auto& kick = model.tracks[0]; // block 7 feeds track 0
    for (int step = 0; step < 16; ++step)
    {
        EXPECT_EQ(kick[(size_t)step].played, step % 4 == 0) << step;
        EXPECT_EQ(model.tracks[3][(size_t)step].played, step % 4 == 2) << step; // CH, block 10
    }
    EXPECT_EQ(kick[4].velocity, 1.0f);
    // Sixteen steps are held as 15, since this parameter runs from 0.
    EXPECT_EQ(harness.processor->findParameter("Pattern Length")->deviceValue(), 15);
    EXPECT_EQ(harness.processor->findParameter("Swing")->deviceValue(), 50);
}

TEST(PatternReader, ValuesVelocitiesAndLanes)
{
    RoutingHarness harness;
    // n = 9: steps 0 and 8, value on step 8 (5), velocities 64 and 127, lane 0 empty, lane 1 covering step 3 via
    // mask A and step 8 via mask B.
    const auto track =
        bytes({0x09, 0x01, 0x02, 0x00, 0x02, 0x05, 0x40, 0x7F, 0x00, 0x09, 0x08, 0x00, 0x00, 0x02, 0x20, 0x7F});
    // Nine steps need two bytes per mask, so 0x01 0x02 plays step 0 and step 7 + 1 = 8. Lane 1
    // also covers nine steps: 0x08 0x00 flags step 3 and 0x00 0x02 flags step 8, followed by their
    // values 0x20 and 0x7F.
    harness.processor->getMirror().applyPatternBlocks(patternWith(9, track), 0xFFF);
    const auto model = harness.processor->getMirror().getPatternModel();
    const auto& snare = model.tracks[2];
    EXPECT_TRUE(snare[0].played);
    EXPECT_TRUE(snare[8].played);
    EXPECT_EQ(snare[8].stepValue, 5);
    // An absent value is kept apart from a stored one: only steps flagged in the second mask get
    // any.
    EXPECT_FALSE(snare[0].stepValue.has_value());
    EXPECT_FLOAT_EQ(snare[0].velocity, 64.0f / 127.0f);
    // A flag in either lane mask is enough to set laneFlags, and the values follow in step order
    // across both masks.
    EXPECT_TRUE(snare[3].laneFlags[1]);
    EXPECT_FLOAT_EQ(snare[3].laneValues[1], 32.0f / 127.0f);
    EXPECT_TRUE(snare[8].laneFlags[1]);
    EXPECT_FALSE(snare[8].laneFlags[0]);
}

TEST(PatternReader, MaskDecidesWhichTracksChange)
{
    RoutingHarness harness;
    // One step, played at full velocity. The block ends right after the velocity, so lanes may be
    // left out altogether.
    harness.processor->getMirror().applyPatternBlocks(patternWith(7, bytes({0x01, 0x01, 0x00, 0x7F})), 0xFFF);
    ASSERT_TRUE(harness.processor->getMirror().getPatternModel().tracks[0][0].played);

    // The parameter holds the length less one (0..63 for 1..64 steps).
    EXPECT_EQ(harness.processor->findParameter("Pattern Length")->deviceValue(), 15);
    EXPECT_EQ(harness.processor->findParameter("Swing")->deviceValue(), 60);

    // Mask 0: only the two settings change.
    harness.processor->getMirror().applyPatternBlocks(patternWith(7, bytes({0x00}), bytes({0x20, 0x37})), 0);
    EXPECT_TRUE(harness.processor->getMirror().getPatternModel().tracks[0][0].played);
    EXPECT_EQ(harness.processor->findParameter("Pattern Length")->deviceValue(), 31);
    EXPECT_EQ(harness.processor->findParameter("Swing")->deviceValue(), 55);

    // A single 00 byte resets the track and sets nothing.
    harness.processor->getMirror().applyPatternBlocks(patternWith(7, bytes({0x00})), 1 << 6);
    EXPECT_FALSE(harness.processor->getMirror().getPatternModel().tracks[0][0].played);
}

TEST(PatternReader, EmptyLanesTakeOneByteEach)
{
    PatternModel::Track track;
    // After the velocity come three zero bytes for lanes 0 to 2, and lane 3 follows with one step,
    // its two masks and the value 0x50. Taking more than one byte for an empty lane would put the
    // flag on the wrong lane.
    PatternModel::readTrackBlock(bytes({0x01, 0x01, 0x00, 0x7F, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x50}), track);
    EXPECT_TRUE(track[0].laneFlags[3]);
    EXPECT_FALSE(track[0].laneFlags[0]);
}

TEST(PatternReader, ShortSettingsBlockIsSkipped)
{
    RoutingHarness harness;
    // Sets length 16 and swing 60 first, so there are known values for the next call to leave
    // alone.
    harness.processor->getMirror().applyPatternBlocks(patternWith(1, {}), 0xFFF);
    // If the lone 0x05 were taken as a length, the parameter would read 4.
    harness.processor->getMirror().applyPatternBlocks(patternWith(1, {}, bytes({0x05})), 0xFFF);
    // One byte is no settings block: the length and swing of the pattern before stay.
    EXPECT_EQ(harness.processor->findParameter("Pattern Length")->deviceValue(), 15);
    EXPECT_EQ(harness.processor->findParameter("Swing")->deviceValue(), 60);
}

TEST(PatternReader, NeverReadsPastABlockWhateverTheBytes)
{
    // A fixed seed gives the same blocks on every run, so a failure can be repeated.
    juce::Random random(99);
    for (int round = 0; round < 20000; ++round)
    {
        // Exact-size heap blocks, so that the sanitizers see any read past the end.
        const auto size = static_cast<size_t>(random.nextInt(40));
        std::vector<juce::uint8> heap(size);
        // Even rounds stay within 7-bit data and so get further into the format; odd rounds also
        // try bytes with the top bit set.
        for (auto& b : heap)
            b = static_cast<juce::uint8>(random.nextInt(round % 2 == 0 ? 128 : 256));
        // A count of 64 asks for two masks of 10 bytes, and 127 for two of 19. With the count byte
        // that is 21 to 39 bytes, while blocks here hold at most 39, so many masks run past the
        // end.
        if (!heap.empty() && round % 3 == 0)
            heap[0] = static_cast<juce::uint8>(64 + random.nextInt(64)); // long masks in short blocks
        const juce::MemoryBlock block(heap.data(), heap.size());
        PatternModel::Track track;
        // Nothing is compared afterwards: the test passes when all rounds finish without a crash
        // or a sanitizer report.
        PatternModel::readTrackBlock(block, track);
    }
}
