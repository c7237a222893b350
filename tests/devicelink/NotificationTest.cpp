/*
 * Feeds device notices to the processor as framed SysEx and checks what they leave in the mirror,
 * the tempo and the panel flags. Tests on the routing harness call dispatchSysEx and check the
 * result on the next line; the last test sends notices through a simulated device and has to pump
 * until they land. Identification comes before the notices that should count, because earlier ones
 * are not heard. It also sets the values that a rejected notice must leave in place.
 */
#include "support/DeviceHarness.h"
#include "support/RoutingHarness.h"

#include <gtest/gtest.h>

using namespace Kitrestore::Testing;

namespace
{
void identify(RoutingHarness& harness)
{
    // The payload holds pattern 3 and kit 4, each behind a zero byte. The length is passed
    // explicitly because the literal contains zero bytes and would end at the first one if read as
    // a C string.
    harness.processor->deviceIdentified(juce::MemoryBlock("\x00\x03\x00\x04", 4));
}
} // namespace

TEST(Notifications, KitChangeNeedsTwoEqualBytes)
{
    RoutingHarness harness;
    identify(harness);
    EXPECT_EQ(harness.processor->getMirror().getCurrentKit(), 4);

    // Two different kit bytes, then a single one: both notices leave kit 4 from the
    // identification.
    harness.processor->dispatchSysEx(deviceFrame({0x32, 0x05, 0x06}));
    EXPECT_EQ(harness.processor->getMirror().getCurrentKit(), 4);
    harness.processor->dispatchSysEx(deviceFrame({0x32, 0x05}));
    EXPECT_EQ(harness.processor->getMirror().getCurrentKit(), 4);
    harness.processor->dispatchSysEx(deviceFrame({0x32, 0x05, 0x05}));
    EXPECT_EQ(harness.processor->getMirror().getCurrentKit(), 5);
}

TEST(Notifications, HeardFromTheFirstIdentificationAndNeverInAReply)
{
    RoutingHarness harness;
    const auto kitAtStart = harness.processor->getMirror().getCurrentKit();
    harness.processor->dispatchSysEx(deviceFrame({0x32, 0x05, 0x05})); // before the device is known
    EXPECT_EQ(harness.processor->getMirror().getCurrentKit(), kitAtStart);
    EXPECT_FALSE(harness.processor->isHearingNotifications());
    identify(harness);
    EXPECT_EQ(harness.processor->getMirror().getCurrentKit(), 4);
    // The leading 0x00 marks a reply, so the same three bytes behind it must not change the kit.
    harness.processor->dispatchSysEx(deviceFrame({0x00, 0x32, 0x05, 0x05})); // a reply, not a notification
    EXPECT_EQ(harness.processor->getMirror().getCurrentKit(), 4);
    harness.processor->dispatchSysEx(deviceFrame({0x32, 0x05, 0x05}));
    EXPECT_EQ(harness.processor->getMirror().getCurrentKit(), 5);
}

TEST(Notifications, PatternChangeUnlessInSongMode)
{
    RoutingHarness harness;
    identify(harness);
    // 7 and 8 disagree, so pattern 3 from the identification stays.
    harness.processor->dispatchSysEx(deviceFrame({0x34, 0x00, 0x07, 0x08}));
    EXPECT_EQ(harness.processor->getMirror().getCurrentPattern(), 3);
    harness.processor->dispatchSysEx(deviceFrame({0x34, 0x00, 0x07, 0x07}));
    EXPECT_EQ(harness.processor->getMirror().getCurrentPattern(), 7);

    harness.processor->dispatchSysEx(deviceFrame({0x27, 0x00, 0x15, 0x01}));
    EXPECT_TRUE(harness.processor->getMirror().isSongMode());
    // A valid pair this time, yet pattern 7 stays because song mode is on.
    harness.processor->dispatchSysEx(deviceFrame({0x34, 0x00, 0x09, 0x09}));
    EXPECT_EQ(harness.processor->getMirror().getCurrentPattern(), 7);
    harness.processor->dispatchSysEx(deviceFrame({0x27, 0x00, 0x15, 0x00}));
    EXPECT_FALSE(harness.processor->getMirror().isSongMode());
}

TEST(Notifications, TrackChangesAccumulateIntoTheTwelveBitMask)
{
    RoutingHarness harness;
    identify(harness);
    // The last two bytes carry seven bits each, and track 1 sits at bit 1. So 0x02 gives mask bit
    // 0, and 0x01 in the upper byte is bit 7, track 7, mask bit 6: together 0x001 | 0x040 = 0x041.
    harness.processor->dispatchSysEx(deviceFrame({0x34, 0x00, 0x00, 0x00, 0x02})); // track 1
    harness.processor->dispatchSysEx(deviceFrame({0x34, 0x00, 0x00, 0x01, 0x00})); // track 7
    EXPECT_EQ(harness.processor->getMirror().getChangedTracks(), 0x041);
    // All fourteen bits are set, but only the twelve track bits may reach the mask.
    harness.processor->dispatchSysEx(deviceFrame({0x34, 0x00, 0x00, 0x7F, 0x7F}));
    EXPECT_EQ(harness.processor->getMirror().getChangedTracks(), 0xFFF);
}

TEST(Notifications, TempoAndOtherGlobalNotices)
{
    RoutingHarness harness;
    identify(harness);
    // The tempo comes as two seven-bit halves, upper first: 1 * 128 + 0 = 128.
    harness.processor->dispatchSysEx(deviceFrame({0x27, 0x00, 0x18, 0x01, 0x00}));
    EXPECT_EQ(harness.processor->getTempo(), 128);
    EXPECT_TRUE(harness.processor->getPanelFlags().tempoChanged.load());
    harness.processor->dispatchSysEx(deviceFrame({0x27, 0x00, 0x19, 0x01, 0x00}));
    harness.processor->dispatchSysEx(deviceFrame({0x27, 0x00, 0x18, 0x01}));
    EXPECT_EQ(harness.processor->getTempo(), 128);
}

TEST(Notifications, ArriveFromTheSimulatedDeviceThroughTheAudioCallback)
{
    DeviceHarness harness;
    ASSERT_TRUE(harness.startEngine());
    ASSERT_TRUE(harness.connect(5000));
    harness.device->sendUnsolicited(zephsim::ZephDrumModel::tempoNotice(97));
    harness.device->sendUnsolicited(zephsim::ZephDrumModel::kitChangedNotice(12));
    EXPECT_TRUE(pumpUntil(
        [&] { return harness.processor->getTempo() == 97 && harness.processor->getMirror().getCurrentKit() == 12; }));
}
