/*
 * Checks the song record in both directions and the saving and restoring of the processor state. A
 * song record is a count, then presence masks with seven positions to a byte, then one value per
 * position. Data from the device goes into the mirror without being sent back, while a change of
 * the Song Length parameter writes the song out. The state tests pass serialized InstanceState
 * trees through setStateInformation and read the outcome from the mirror's restored state, where
 * later device notices or a kit selection can drop parts again.
 */
#include "support/DeviceHarness.h"
#include "support/RoutingHarness.h"
#include "support/SysExBytes.h"

#include <devicedata/ZEPHProcessorParameter.h>
#include <toolkit/SafeTreeReader.h>

#include <gtest/gtest.h>

using namespace Kitrestore::Testing;

namespace
{

juce::MemoryBlock bytes(std::initializer_list<int> values)
{
    return Quorvel::ZEPH::sysExBytes(values);
}

// Pads the given positions with -1, the mark of an empty position, to the 64 entries the mirror's
// order has.
juce::Array<int> orderOf(std::initializer_list<int> head)
{
    juce::Array<int> order(head);
    while (order.size() < 64)
        order.add(-1);
    return order;
}

} // namespace

TEST(Song, ApplyingTheDeviceRecord)
{
    RoutingHarness harness;
    // Drained first, so that the check for silence below sees only what applying the record would
    // send.
    harness.takeSentSysEx();
    // Count 3, mask 0x05 (positions 0 and 2), values 1, 2, 7. Position 1 is absent from the mask,
    // so its value 2 is passed over and the order reads 1, -1, 7.
    harness.processor->getMirror().applySongState(bytes({0x03, 0x05, 0x01, 0x02, 0x07}));
    EXPECT_EQ(harness.processor->getMirror().getSongOrder(), orderOf({1, -1, 7}));
    EXPECT_FLOAT_EQ(harness.processor->findParameter("Song Length")->getValue(), 3.0f / 127.0f);
    EXPECT_TRUE(harness.takeSentSysEx().empty()); // device data never echoes a song write

    // A count of zero needs no masks or values and clears both the order and the length.
    harness.processor->getMirror().applySongState(bytes({0x00}));
    EXPECT_EQ(harness.processor->getMirror().getSongOrder(), orderOf({}));
    EXPECT_EQ(harness.processor->findParameter("Song Length")->getValue(), 0.0f);
}

TEST(Song, OversizedOrShortRecordsStayInsideTheOrderAndTheRecord)
{
    RoutingHarness harness;
    // Count 100 with every position present, but the record stops after 70 values.
    juce::MemoryBlock record = bytes({100});
    // 100 positions at seven to a mask byte take 15 bytes.
    for (int i = 0; i < 15; ++i)
        record.append(bytes({0x7F}).getData(), 1);
    // Each value equals its position, so a shifted read would show. The order takes the first 64
    // and must end with 63 at index 63.
    for (int i = 0; i < 70; ++i)
        record.append(bytes({i % 100}).getData(), 1);
    harness.processor->getMirror().applySongState(record);
    const auto order = harness.processor->getMirror().getSongOrder();
    ASSERT_EQ(order.size(), 64);
    EXPECT_EQ(order[63], 63);

    // A record shorter than its count: the missing positions stay empty.
    harness.processor->getMirror().applySongState(bytes({0x05, 0x1F, 0x04, 0x05}));
    // Mask 0x1F announces five positions, but only two values follow; the other three stay -1
    // although their bits are set.
    EXPECT_EQ(harness.processor->getMirror().getSongOrder(), orderOf({4, 5}));
}

TEST(Song, WritingSendsCountMasksAndValues)
{
    RoutingHarness harness;
    harness.processor->getMirror().setSongOrder({4, -1, 2});
    harness.takeSentSysEx();
    // Setting the length is what triggers the write. After the three leading bytes come count 3,
    // mask 0x05 and the values 4, 0, 2: the empty position keeps its place with a 0.
    harness.processor->findParameter("Song Length")->setValue(3.0f / 127.0f);
    const auto sent = harness.takeSentSysEx(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sentPayload(sent[0]), (std::vector<int>{0x36, 0x04, 0x00, 0x03, 0x05, 0x04, 0x00, 0x02}));
    harness.processor->dispatchSysEx(deviceFrame({0x00, 0x36})); // the next write goes once this one is answered

    // 0.5 * 127 = 63.5, which is cut to 63 positions. They need 9 mask bytes, so the payload is 3
    // + 1 + 9 + 63 = 76 bytes long.
    harness.processor->findParameter("Song Length")->setValue(0.5f);
    const auto half = sentPayload(harness.takeSentSysEx(1).at(0));
    EXPECT_EQ(half[3], 63);
    EXPECT_EQ(half.size(), 3u + 1 + 9 + 63);
}

TEST(Song, NoticeReadsTheSongFromTheDevice)
{
    DeviceHarness harness;
    ASSERT_TRUE(harness.startEngine());
    ASSERT_TRUE(harness.connect(5000));
    // Changing the simulated device's song does not tell the processor; the notice on the next
    // line makes it read the song.
    harness.device->model().setSong({{0x03, 0x05, 0x01, 0x02, 0x07}});
    harness.device->sendUnsolicited(zephsim::ZephDrumModel::songChangedNotice(1));
    EXPECT_TRUE(pumpUntil([&] { return harness.processor->getMirror().getSongOrder()[2] == 7; }, 5000));
    EXPECT_EQ(harness.processor->getMirror().getSongOrder(), orderOf({1, -1, 7}));

    // Changing the length by hand writes the song back.
    harness.processor->findParameter("Song Length")->setValue(2.0f / 127.0f);
    // The record now covers two positions: count 2, mask 0x01, value 1, and 0 for the empty one.
    // The 7 at position 2 lies beyond the new length and is not written.
    EXPECT_TRUE(pumpUntil(
        [&] {
            return harness.device->model().song().record == zephsim::Bytes{0x02, 0x01, 0x01, 0x00};
        },
        5000));
}

TEST(ProcessorState, FreshProcessorSavesTheDefaults)
{
    RoutingHarness harness;
    juce::MemoryBlock state;
    harness.processor->getStateInformation(state);
    const auto tree = Quorvel::Brisk::SafeTreeReader::read(state.getData(), state.getSize());
    ASSERT_TRUE(tree.isValid());
    EXPECT_EQ(tree.getType().toString(), "InstanceState");
    EXPECT_EQ(static_cast<int>(tree["KitNumber"]), -1);
    EXPECT_EQ(static_cast<int>(tree["PatternNumber"]), -1);
    // What was never received is left out of the tree instead of being saved as an empty value.
    for (const char* absent : {"KitName", "PatternName", "KitState", "Pattern0", "Pattern12"})
        EXPECT_FALSE(tree.hasProperty(absent)) << absent;
    EXPECT_DOUBLE_EQ(static_cast<double>(tree["Division"]), 1.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(tree["StutterType"]), 0.5);
    EXPECT_DOUBLE_EQ(static_cast<double>(tree["StutterAmount"]), 0.5);
    EXPECT_DOUBLE_EQ(static_cast<double>(tree["RollType"]), 0.5);
    EXPECT_TRUE(tree.hasProperty("MidiOutputDevice"));
}

TEST(ProcessorState, RoundTripAndPartialRestore)
{
    RoutingHarness source;
    // Pattern 9 and kit 0x11, the numbers expected back from the restored state.
    source.processor->deviceIdentified(bytes({0x00, 0x09, 0x00, 0x11}));
    source.processor->getMirror().applyKitRecord(juce::MemoryBlock(74, true).getData(), 74);
    juce::MemoryBlock state;
    source.processor->getStateInformation(state);

    RoutingHarness target;
    target.processor->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    auto restored = target.processor->getMirror().getRestoredState();
    EXPECT_EQ(restored.kitNumber, 0x11);
    EXPECT_EQ(restored.patternNumber, 9);
    EXPECT_EQ(restored.kitRecord.getSize(), 74u);
    EXPECT_FLOAT_EQ(restored.division, 1.0f);

    // Only block 3 and no kit number: block 3 set, the others as they were, kit number -1.
    juce::ValueTree partial("InstanceState");
    partial.setProperty("Pattern3", bytes({0x01, 0x02}).toBase64Encoding(), nullptr);
    juce::MemoryOutputStream out;
    partial.writeToStream(out);
    target.processor->setStateInformation(out.getData(), static_cast<int>(out.getDataSize()));
    restored = target.processor->getMirror().getRestoredState();
    // A single block is enough to bring the list to all 13 entries. The others are empty because
    // the first state carried no patterns.
    ASSERT_EQ(restored.patternBlocks.size(), 13);
    EXPECT_EQ(restored.patternBlocks[3], bytes({0x01, 0x02}));
    EXPECT_TRUE(restored.patternBlocks[2].isEmpty());
    EXPECT_EQ(restored.kitNumber, -1);
    EXPECT_EQ(restored.kitRecord.getSize(), 74u); // kept: the state carried no kit
    // Unlike the kit record, a missing number or setting does not keep its earlier value but goes
    // back to -1.
    EXPECT_FLOAT_EQ(restored.stutterType, -1.0f);
}

TEST(ProcessorState, RandomAndAbsurdStatesNeverCrash)
{
    RoutingHarness harness;
    // A fixed seed makes every run try the same noise, in sizes from 1 to 300 bytes.
    juce::Random random(4711);
    for (int round = 0; round < 500; ++round)
    {
        juce::MemoryBlock noise(static_cast<size_t>(random.nextInt(300)) + 1);
        random.fillBitsRandomly(noise.getData(), noise.getSize());
        harness.processor->setStateInformation(noise.getData(), static_cast<int>(noise.getSize()));
    }
    harness.processor->setStateInformation(nullptr, 0);

    // A well-formed tree with unusable values: a number far beyond int, text for a number, broken
    // Base64, binary data for a setting and a negative channel. Unusable numbers end as -1, while
    // the channel is clamped to 0.
    juce::ValueTree absurd("InstanceState");
    absurd.setProperty("KitNumber", 1.0e300, nullptr);
    absurd.setProperty("PatternNumber", "many", nullptr);
    absurd.setProperty("KitState", "999999999.abc", nullptr);
    absurd.setProperty("Division", juce::var(juce::MemoryBlock(3)), nullptr);
    absurd.setProperty("MidiOutputChannel", -7, nullptr);
    juce::MemoryOutputStream out;
    absurd.writeToStream(out);
    harness.processor->setStateInformation(out.getData(), static_cast<int>(out.getDataSize()));
    const auto restored = harness.processor->getMirror().getRestoredState();
    EXPECT_EQ(restored.patternNumber, -1);
    EXPECT_FLOAT_EQ(restored.division, -1.0f);
    EXPECT_EQ(harness.processor->midiOutputChannel.load(), 0);
}

TEST(ProcessorState, WhatTheDeviceChangesSinceARestoreIsNoLongerRestored)
{
    struct Case
    {
        const char* change;
        std::vector<std::vector<int>> notices;
        // -1 means that no kit is selected in this case.
        int kitSelectedHere;
        bool kitKept, patternKept;
    };
    // Pattern and track notices drop the restored pattern blocks but keep the kit. In song mode
    // the same pattern notice drops nothing. A kit change reported by the device keeps the kit
    // record, whereas a kit selected through the mirror drops it.
    const std::vector<Case> cases{
        {"a pattern change", {{0x34, 0x00, 0x07, 0x07}}, -1, true, false},
        {"a track change", {{0x34, 0x00, 0x00, 0x00, 0x02}}, -1, true, false},
        {"a pattern change in song mode", {{0x27, 0x00, 0x15, 0x01}, {0x34, 0x00, 0x07, 0x07}}, -1, true, true},
        {"a kit change on the device", {{0x32, 0x05, 0x05}}, -1, true, true},
        {"a song change", {{0x34, 0x02, 0x00}}, -1, true, true},
        {"a kit selected here", {}, 3, false, true},
    };

    Quorvel::ZEPH::InstanceState saved;
    saved.kitRecord = juce::MemoryBlock(74, true);
    // Every block is non-empty and starts with a different byte, so the saved state carries all
    // 13.
    for (int block = 0; block < 13; ++block)
        saved.patternBlocks.add(bytes({block + 1, 0x32}));
    juce::ValueTree tree("InstanceState");
    saved.writeTo(tree);
    juce::MemoryOutputStream out;
    tree.writeToStream(out);

    for (const auto& row : cases)
    {
        RoutingHarness harness;
        // Identified before the restore, since the notices that follow would otherwise not be
        // heard.
        harness.processor->deviceIdentified(bytes({0x00, 0x03, 0x00, 0x04}));
        harness.processor->setStateInformation(out.getData(), static_cast<int>(out.getDataSize()));
        for (const auto& payload : row.notices)
            harness.processor->dispatchSysEx(deviceFrame(payload));
        if (row.kitSelectedHere >= 0)
            harness.processor->getMirror().selectKit(row.kitSelectedHere);
        const auto restored = harness.processor->getMirror().getRestoredState();
        EXPECT_EQ(restored.kitRecord.getSize() == 74, row.kitKept) << row.change;
        EXPECT_EQ(restored.patternBlocks.size() == 13, row.patternKept) << row.change;
    }
}
