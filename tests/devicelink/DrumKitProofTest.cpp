// What the keeping and the read-back prove of a kit slot on drums that do not simply play what they are asked for:
// a memory protect, a slow load, slots that cannot be selected, the knob turned, one kit everywhere, silence.

#include "support/KitRuns.h"

#include <presets/KitBackup.h>
#include <presets/UploadPlan.h>
#include <presets/UploadRecord.h>

#include <gtest/gtest.h>

using namespace Kitrestore::Testing;
using Quorvel::Products::ZEPH::KitsToKeep;
using Quorvel::Products::ZEPH::UploadResult;

namespace
{
/** Each kit kept is the one its slot held before. */
void expectKeptRight(const KitsToKeep& kept, const std::map<int, zephsim::Bytes>& before)
{
    for (const auto& kit : kept.backup.kits)
        EXPECT_EQ(kit.record, zephsim::toMemoryBlock(before.at(kit.slot))) << "slot " << kit.slot;
}

std::map<int, zephsim::Bytes> kitsOf(zephsim::ZephDrumModel& model)
{
    std::map<int, zephsim::Bytes> kits;
    for (int n = 1; n <= 100; ++n)
        kits[n] = model.kitSlot(n);
    return kits;
}
} // namespace

// A drum that acknowledges every kit and stores none: the first preset fails, and nothing counts stored.
TEST(DrumKitProof, AMemoryProtectFailsAtTheFirstKitAndKeepsEveryPresetToStore)
{
    DeviceHarness harness;
    connectPlayingKit7(harness);
    zephsim::Faults faults;
    faults.memoryProtect = true;
    harness.device->model().setFaults(faults);

    const auto result = uploadReadingBack(harness, {1, 2, 3, 4, 5});
    EXPECT_FALSE(result.succeeded());
    EXPECT_EQ(result.ending, UploadResult::Ending::kitDiffers);
    EXPECT_EQ(result.failedPreset, 1);
    EXPECT_TRUE(result.storedPresets.isEmpty());
    EXPECT_EQ(result.describeFailure(), "Preset 1's kit on the ZEPH Drum is not the one written. If the ZEPH Drum's "
                                        "memory protect is on, turn it off and resume.");
    const auto record = Quorvel::Products::ZEPH::UploadRecord::load(harness.processor->recordFile());
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->remainingPresets, (juce::Array<int>{1, 2, 3, 4, 5}));
}

// A slot whose kit is a copy of the kit written into an earlier slot is compared like any other.
TEST(DrumKitProof, AKitEqualToAnEarlierSlotsWrittenKitFailsItsPreset)
{
    DeviceHarness harness;
    connectPlayingKit7(harness);
    auto& model = harness.device->model();
    model.setKitSlot(2, factoryKit(1));
    zephsim::Faults faults;
    faults.kitAcknowledgedNotStored = 2;
    model.setFaults(faults);

    const auto result = uploadReadingBack(harness, {1, 2, 3});
    EXPECT_EQ(result.ending, UploadResult::Ending::kitDiffers);
    EXPECT_EQ(result.failedPreset, 2);
    EXPECT_EQ(result.storedPresets, (juce::Array<int>{1, 3}));
}

// A drum that names the new kit at once and plays the old one for a while: every read waits for the load.
TEST(DrumKitProof, ADrumSlowToLoadAKitKeepsEachSlotsOwnKitAndReadsBackTheKitsWritten)
{
    struct Case
    {
        int loadMs, spreadMs;
    } cases[] = {{5, 0}, {50, 0}, {150, 0}, {20, 120}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.loadMs) + " ms and up to " + std::to_string(c.spreadMs) + " ms more");
        DeviceHarness harness;
        connectPlayingKit7(harness);
        auto& model = harness.device->model();
        zephsim::Faults faults;
        faults.kitLoadMs = c.loadMs;
        faults.kitLoadSpreadMs = c.spreadMs;
        model.setFaults(faults);
        const auto before = kitsOf(model);

        const auto kept = readKits(harness, {6, 7, 8, 9});
        ASSERT_EQ(kept.reading, KitsToKeep::Reading::read);
        EXPECT_EQ(kept.backup.kits.size(), 4u);
        expectKeptRight(kept, before);
        EXPECT_FALSE(kept.playedEdit.has_value());

        const auto result = uploadReadingBack(harness, {6, 7, 8, 9});
        ASSERT_TRUE(result.succeeded()) << result.describeFailure();
        EXPECT_EQ(result.kitCheck, UploadResult::KitCheck::matched);
        EXPECT_EQ(result.kitsMatched, 4);
        EXPECT_TRUE(pumpUntil([&] { return model.currentKit() == 7; }, 10000)) << model.currentKit();
    }
}

// Slots the drum cannot select are said, kept by no file, and fail the read-back where they begin.
TEST(DrumKitProof, SlotsThatCannotBeSelectedAreNotKeptAndNotCountedStored)
{
    DeviceHarness harness;
    connectPlayingKit7(harness);
    auto& model = harness.device->model();
    zephsim::Faults faults;
    faults.selectableUpTo = 8;
    model.setFaults(faults);
    const auto before = kitsOf(model);

    const auto kept = readKits(harness, {7, 8, 9, 10});
    ASSERT_EQ(kept.reading, KitsToKeep::Reading::read);
    EXPECT_EQ(kept.backup.slots(), (juce::Array<int>{7, 8}));
    EXPECT_EQ(kept.unreadSlots, (juce::Array<int>{9, 10}));
    expectKeptRight(kept, before);
    EXPECT_TRUE(kept.uploadQuestion({7, 8, 9, 10}, harness.processor->settingsFolder())
                    .contains("Kit slots 9 to 10 could not be read, so their kits are not kept."))
        << kept.uploadQuestion({7, 8, 9, 10}, harness.processor->settingsFolder());

    ASSERT_TRUE(harness.processor->keepKits(kept).has_value());
    const auto log = harness.processor->logFile().loadFileAsString();
    EXPECT_TRUE(log.contains("Kit slots 9 to 10 could not be read, so their kits are not kept.")) << log;

    const auto result = uploadReadingBack(harness, {7, 8, 9, 10});
    EXPECT_EQ(result.ending, UploadResult::Ending::kitUnchecked);
    EXPECT_EQ(result.failedPreset, 9);
    EXPECT_EQ(result.storedPresets, (juce::Array<int>{7, 8}));
    EXPECT_EQ(result.describeFailure(),
              "Preset 9's kit could not be read back from the ZEPH Drum, so it is not proved stored.");
}

// Someone turns the kit knob during the reads: the kit it turns to is never kept under the slot asked for.
TEST(DrumKitProof, TheKnobTurnedDuringTheReadsKeepsEachSlotsOwnKit)
{
    DeviceHarness harness;
    connectPlayingKit7(harness);
    auto& model = harness.device->model();
    zephsim::Faults faults;
    faults.knobTurnEverySelections = 2;
    model.setFaults(faults);
    const auto before = kitsOf(model);

    const auto kept = readKits(harness, {20, 21, 22, 23});
    ASSERT_EQ(kept.reading, KitsToKeep::Reading::read);
    expectKeptRight(kept, before);
    EXPECT_EQ(kept.backup.kits.size() + static_cast<size_t>(kept.unreadSlots.size()), 4u);
}

// An owner's slots that all hold one kit (an init kit, say) are kept as they are.
TEST(DrumKitProof, OneKitInEverySlotIsKept)
{
    DeviceHarness harness;
    auto& model = harness.device->model();
    for (int n = 1; n <= 100; ++n)
        model.setKitSlot(n, zephsim::ZephDrumModel::defaultKit(64));
    connectPlayingKit7(harness);

    const auto kept = readKits(harness, {5, 6, 7});
    ASSERT_EQ(kept.reading, KitsToKeep::Reading::read);
    EXPECT_EQ(kept.backup.slots(), (juce::Array<int>{5, 6, 7}));
    for (const auto& kit : kept.backup.kits)
        EXPECT_EQ(kit.record, zephsim::toMemoryBlock(zephsim::ZephDrumModel::defaultKit(64)));
}

// The kit the owner plays, edited and not stored, is said before anything is written.
TEST(DrumKitProof, AnUnsavedEditIsSaidInTheQuestion)
{
    DeviceHarness harness;
    connectPlayingKit7(harness);
    harness.device->model().setEditKit(zephsim::ZephDrumModel::defaultKit(3));

    const auto kept = readKits(harness, {6, 7});
    ASSERT_EQ(kept.reading, KitsToKeep::Reading::read);
    EXPECT_EQ(kept.playedKit, 7);
    ASSERT_TRUE(kept.playedEdit.has_value());
    EXPECT_EQ(*kept.playedEdit, zephsim::toMemoryBlock(zephsim::ZephDrumModel::defaultKit(3)));
    EXPECT_TRUE(kept.uploadQuestion({6, 7}, harness.processor->settingsFolder())
                    .contains("The ZEPH Drum plays an edit of kit 7 that is not stored in its slot"));
}

// A read-back the drum stays silent through proves nothing, and the upload does not end in a success.
TEST(DrumKitProof, AReadBackLeftUnansweredFailsAtTheFirstKitNotRead)
{
    DeviceHarness harness;
    connectPlayingKit7(harness);
    zephsim::Faults faults;
    faults.kitReadsUnanswered = -1;
    harness.device->model().setFaults(faults);

    const auto result = uploadReadingBack(harness, {5, 6});
    EXPECT_FALSE(result.succeeded());
    EXPECT_EQ(result.ending, UploadResult::Ending::kitUnchecked);
    EXPECT_EQ(result.failedPreset, 5);
    EXPECT_TRUE(result.storedPresets.isEmpty());
    const auto record = Quorvel::Products::ZEPH::UploadRecord::load(harness.processor->recordFile());
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->remainingPresets, (juce::Array<int>{5, 6}));
}

// A drum that tells each selection, slowly: the kit played before the keeping is the one played at the end.
TEST(DrumKitProof, TheOwnersKitIsPlayedAgainAfterKeepingAndUploadOnASlowTellingDrum)
{
    DeviceHarness harness;
    connectPlayingKit7(harness);
    auto& model = harness.device->model();
    zephsim::Faults faults;
    faults.noticeAfterSelection = true;
    model.setFaults(faults);
    harness.device->setLatencyMs(60);

    const auto kept = readKits(harness, {4, 5});
    ASSERT_EQ(kept.reading, KitsToKeep::Reading::read);
    const auto result = uploadReadingBack(harness, {4, 5});
    ASSERT_TRUE(result.succeeded()) << result.describeFailure();
    harness.device->waitUntilIdle();
    EXPECT_TRUE(pumpUntil([&] { return model.currentKit() == 7; }, 10000)) << model.currentKit();
}

// A failure, its resume, a restore and a second restore: each keeps what it replaces, and the owner's kits are what
// every restore gives back, never the factory kits a restore kept.
TEST(DrumKitProof, RestoresGiveBackTheOwnersKitsAfterAFailureAResumeAndAnEarlierRestore)
{
    DeviceHarness harness;
    connectPlayingKit7(harness);
    auto& model = harness.device->model();
    const auto owners = kitsOf(model);
    const auto folder = harness.processor->settingsFolder();
    const auto keepThenWrite =
        [&](juce::Array<int> slots, std::function<bool(std::function<void(const UploadResult&)>)> write)
    {
        const auto kept = readKits(harness, slots);
        EXPECT_EQ(kept.reading, KitsToKeep::Reading::read);
        EXPECT_TRUE(harness.processor->keepKits(kept).has_value());
        return waitForUpload(harness, write);
    };
    const auto upload = [&](juce::Array<int> presets)
    {
        return [this_ = &harness, presets](std::function<void(const UploadResult&)> done)
        {
            return this_->processor->startUpload({}, std::move(done), presets, 0, {}, true);
        };
    };
    const auto restore = [&]
    {
        const auto kits = Quorvel::Products::ZEPH::KitBackup::ownersLatest(folder);
        EXPECT_TRUE(kits.has_value());
        return [this_ = &harness, kits = kits->kits](std::function<void(const UploadResult&)> done)
        {
            return this_->processor->startKitRestore(kits, {}, std::move(done), 0);
        };
    };

    zephsim::Faults faults;
    faults.silentFromSlot = 3;
    model.setFaults(faults);
    EXPECT_FALSE(keepThenWrite({1, 2, 3, 4}, upload({1, 2, 3, 4})).succeeded());
    model.setFaults({});
    EXPECT_TRUE(keepThenWrite({3, 4}, upload({3, 4})).succeeded());
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE("restore " + std::to_string(round + 1));
        const auto restored = keepThenWrite({1, 2, 3, 4}, restore());
        ASSERT_TRUE(restored.succeeded()) << restored.describeFailure();
        for (const int n : {1, 2, 3, 4})
            EXPECT_EQ(model.kitSlot(n), owners.at(n)) << n;
    }
}
