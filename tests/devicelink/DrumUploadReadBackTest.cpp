#include "support/KitRuns.h"

#include <presets/ProgramLog.h>
#include <presets/UploadPlan.h>
#include <presets/UploadRecord.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace Kitrestore::Testing;
using Quorvel::Products::ZEPH::UploadResult;

// A drum machine that acknowledges kit 37 without storing it: the count cannot see it, the read-back does, and the
// record keeps preset 37 to store again.
TEST(DrumUpload, AKitAcknowledgedAndNotStoredFailsAtItsPresetAndResumeStoresIt)
{
    DeviceHarness harness;
    connectPlayingKit7(harness);
    zephsim::Faults faults;
    faults.kitAcknowledgedNotStored = 37;
    harness.device->model().setFaults(faults);

    const auto failed = uploadReadingBack(harness, {36, 37, 38});
    EXPECT_FALSE(failed.succeeded());
    EXPECT_EQ(failed.ending, UploadResult::Ending::kitDiffers);
    EXPECT_EQ(failed.failedPreset, 37);
    EXPECT_EQ(failed.describeFailure(), "Preset 37's kit on the ZEPH Drum is not the one written.");
    EXPECT_EQ(failed.storedPresets, (juce::Array<int>{36, 38}));
    // A selection has no answer: the upload ends as it is sent, and the device takes it a moment later.
    EXPECT_TRUE(pumpUntil([&] { return harness.device->model().currentKit() == 7; }, 10000))
        << "the owner's kit is selected again";
    const auto record = Quorvel::Products::ZEPH::UploadRecord::load(harness.processor->recordFile());
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->remainingPresets, juce::Array<int>{37});
    EXPECT_FALSE(record->storedPresets.contains(37));

    harness.device->model().setFaults({});
    const auto resumed = uploadReadingBack(harness, record->remainingPresets);
    EXPECT_TRUE(resumed.succeeded());
    EXPECT_EQ(resumed.kitCheck, UploadResult::KitCheck::matched);
    EXPECT_EQ(resumed.describeKitCheck(), "1 kit read back from the ZEPH Drum matches.");
    for (const int n : {36, 37, 38})
        EXPECT_TRUE(slotHoldsFactoryPreset(harness.device->model(), n)) << n;
    const auto log = harness.processor->settingsFolder()
                         .getChildFile(Quorvel::Products::ZEPH::ProgramLog::fileName)
                         .loadFileAsString();
    EXPECT_TRUE(log.contains("Preset 37's kit on the ZEPH Drum is not the one written.")) << log;
    EXPECT_TRUE(log.contains("1 kit read back from the ZEPH Drum matches.")) << log;
}

// A drum machine that does not play a kit when asked cannot show its kits: that is no failure.
TEST(DrumUpload, ADeviceThatIgnoresKitSelectionEndsOnTheCountsSuccess)
{
    DeviceHarness harness;
    connectPlayingKit7(harness);
    zephsim::Faults faults;
    faults.selectionIgnored = true;
    harness.device->model().setFaults(faults);

    const auto result = uploadReadingBack(harness, {5, 6});
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(result.kitCheck, UploadResult::KitCheck::notShown);
    EXPECT_EQ(result.describeKitCheck(),
              "The ZEPH Drum did not show its stored kits when asked, so they were not read back.");
    EXPECT_EQ(result.storedPresets, (juce::Array<int>{5, 6}));
}

// A drum machine that tells each selection with a kit-changed notice: the mirror's own kit read waits for the
// read-back to end, and then reads the kit the owner was playing, selected again.
TEST(DrumUpload, KitNoticesDuringTheReadBackLeaveTheMirrorOnTheOwnersKit)
{
    DeviceHarness harness;
    connectPlayingKit7(harness);
    zephsim::Faults faults;
    faults.noticeAfterSelection = true;
    harness.device->model().setFaults(faults);
    harness.device->trace().clear();

    const auto result = uploadReadingBack(harness, {10, 11, 12});
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(result.kitCheck, UploadResult::KitCheck::matched);
    EXPECT_EQ(result.kitsMatched, 3);
    ASSERT_TRUE(pumpUntil([&] { return harness.processor->getMirror().getCurrentKit() == 7; }, 5000));
    harness.device->waitUntilIdle();
    // One read after each selection of the read-back, none of the mirror's among them. Once it is over (the owner's
    // kit selected again last), the mirror's own: the one deferred, and one for the last selection's notice if that
    // came after the upload ended. Reads before the first selection are the mirror's after connecting.
    std::vector<int> commands;
    harness.processor->waitUntilSent(5000);
    for (const auto& m : harness.device->trace().messages(zephsim::Direction::toDevice))
        if (m.size() > 7 && m[0] == 0xF0 && (m[6] == 0x33 || m[6] == 0x37))
            commands.push_back(m[6]);
    const auto first = std::find(commands.begin(), commands.end(), 0x33);
    const auto last = std::find(commands.rbegin(), commands.rend(), 0x33).base() - 1;
    std::string sequence;
    for (const int command : commands)
        sequence += command == 0x33 ? "S " : "R ";
    ASSERT_NE(first, commands.end()) << sequence;
    EXPECT_EQ(std::count(first, last, 0x37), 3) << sequence;
    EXPECT_LE(std::count(last, commands.end(), 0x37), 2) << sequence;
    EXPECT_TRUE(pumpUntil([&] { return harness.device->model().currentKit() == 7; }, 10000));
}
