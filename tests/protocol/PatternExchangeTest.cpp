// The pattern as the device link mirrors it: track changes the device reports are read back, merged.

#include "support/DeviceHarness.h"

#include <gtest/gtest.h>

using namespace Kitrestore::Testing;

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
    EXPECT_FALSE(harness.processor->getMirror().isPatternReadIdle());

    // Tracks 1 and 7 change while it is in flight: they wait, merged.
    harness.device->sendUnsolicited(zephsim::ZephDrumModel::tracksChangedNotice(0, 0, 0, 0x02));
    harness.device->sendUnsolicited(zephsim::ZephDrumModel::tracksChangedNotice(0, 0, 1, 0x00));
    ASSERT_TRUE(pumpUntil([&] { return harness.processor->getMirror().getChangedTracks() == 0x041; }, 3000));
    EXPECT_EQ(settingsReads(), 1);

    // The first read completes; a later tick reads the merged tracks, once.
    ASSERT_TRUE(pumpUntil([&] { return settingsReads() == 2; }, 5000));
    EXPECT_EQ(harness.processor->getMirror().getChangedTracks(), 0);
    ASSERT_TRUE(pumpUntil([&] { return harness.processor->getMirror().isPatternReadIdle(); }, 5000));
    pumpFor(700);
    EXPECT_EQ(settingsReads(), 2);
}
