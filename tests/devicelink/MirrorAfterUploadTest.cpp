#include "support/UploadRun.h"

#include <devicedata/ZEPHProcessorParameter.h>
#include <toolkit/SameBytes.h>

#include <gtest/gtest.h>

using namespace Kitrestore::Testing;

namespace
{

/** Factory pattern n as the device holds it: 13 blocks, empty where a track has no data. */
zephsim::Pattern devicePattern(int n)
{
    zephsim::Pattern pattern;
    const auto blocks = Quorvel::Products::ZEPH::FactoryCatalogue::patternBlocks(n);
    for (int i = 0; i < juce::jmin(blocks.size(), zephsim::numPatternBlocks); ++i)
    {
        const auto* data = static_cast<const std::uint8_t*>(blocks.getReference(i).getData());
        pattern[static_cast<size_t>(i)] = zephsim::Bytes(data, data + blocks.getReference(i).getSize());
    }
    return pattern;
}

/** The pattern model the device's blocks stand for. */
Quorvel::ZEPH::PatternModel modelOf(const zephsim::Pattern& pattern)
{
    Quorvel::ZEPH::PatternModel model;
    for (int k = 1; k <= 12; ++k)
        Quorvel::ZEPH::PatternModel::readTrackBlock(
            zephsim::toMemoryBlock(pattern[static_cast<size_t>(k)]),
            model.tracks[static_cast<size_t>(Quorvel::ZEPH::PatternModel::trackForBlock(k))]);
    return model;
}

juce::ValueTree stateOf(Quorvel::Products::ZEPH::ZEPHDrum& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    return juce::ValueTree::readFromData(state.getData(), state.getSize());
}

bool mirrorsDevice(DeviceHarness& harness)
{
    auto& model = harness.device->model();
    const auto state = stateOf(*harness.processor);
    juce::MemoryBlock kit;
    kit.fromBase64Encoding(state["KitState"].toString());
    if (!Quorvel::Brisk::sameBytes(kit, zephsim::toMemoryBlock(model.editKit())))
        return false;

    const auto pattern = model.editPattern();
    for (int i = 0; i < zephsim::numPatternBlocks; ++i)
    {
        juce::MemoryBlock block;
        block.fromBase64Encoding(state["Pattern" + juce::String(i)].toString());
        if (!Quorvel::Brisk::sameBytes(block, zephsim::toMemoryBlock(pattern[static_cast<size_t>(i)])))
            return false;
    }
    return harness.processor->getMirror().getPatternModel().tracks == modelOf(pattern).tracks;
}

} // namespace

TEST(MirrorAfterUpload, KnobsTurnedDuringAnUploadLeaveTheMirrorEqualToTheEditBuffer)
{
    DeviceHarness harness;
    auto& model = harness.device->model();
    // An edit buffer unlike anything the program holds: a kit read's answer taken as the song, or as pattern
    // block 0, shows in the mirror.
    model.setEditKit(zephsim::ZephDrumModel::defaultKit(7));
    model.setEditPattern(devicePattern(57));
    model.setSong({{0x03, 0x05, 0x01, 0x02, 0x07}});
    ASSERT_TRUE(harness.startEngine());
    ASSERT_TRUE(harness.connect(5000));

    zephsim::Faults faults;
    faults.noticesEveryPatternStores = 2;
    model.setFaults(faults);

    UploadRun run(harness);
    ASSERT_TRUE(run.start({1, 2, 3, 4}));
    ASSERT_TRUE(run.waitForEnd());
    ASSERT_EQ(run.result.load(), 1);

    EXPECT_TRUE(pumpUntil([&] { return mirrorsDevice(harness); }, 20000));
    juce::Array<int> order{1, -1, 7};
    while (order.size() < 64)
        order.add(-1);
    EXPECT_TRUE(pumpUntil([&] { return harness.processor->getMirror().getSongOrder() == order; }, 20000));
    EXPECT_FLOAT_EQ(harness.processor->findParameter("Song Length")->getValue(), 3.0f / 127.0f);

    // Once the reads are over nothing is left waiting: the mirror stays as it is.
    harness.device->waitUntilIdle();
    EXPECT_TRUE(harness.processor->getMirror().isPatternReadIdle());
    EXPECT_TRUE(mirrorsDevice(harness));
}
