// The kit as the device link mirrors it: a change notice reads it, a selection sends it.

#include "support/DeviceHarness.h"
#include "support/RoutingHarness.h"
#include "support/SysExBytes.h"

#include <devicedata/ZEPHProcessorParameter.h>

#include <gtest/gtest.h>

using namespace Kitrestore::Testing;

TEST(KitExchange, KitChangeNoticeReadsAndAppliesTheKit)
{
    DeviceHarness harness;
    ASSERT_TRUE(harness.startEngine());
    ASSERT_TRUE(harness.connect(5000));
    // The argument 101 is the level the last check expects of Kick1Level, and byte 68 alone is
    // changed, so the two checks cover different places in the kit.
    auto kit = zephsim::ZephDrumModel::defaultKit(101);
    kit[68] = 40; // Comp
    harness.device->model().setEditKit(kit);
    // The notice gives only the kit's number, so 40 and 101 can reach the parameters only through
    // the read that follows it.
    harness.device->sendUnsolicited(zephsim::ZephDrumModel::kitChangedNotice(9));

    EXPECT_TRUE(pumpUntil([&] { return harness.processor->findParameter("Comp")->deviceValue() == 40; }, 5000));
    EXPECT_EQ(harness.processor->getMirror().getCurrentKit(), 9);
    EXPECT_EQ(harness.processor->findParameter("Kick1Level")->deviceValue(), 101);
}

// Nothing is answered here, yet the driver is idle and the mirror already shows kit 12 (0x0C on
// the wire): a selection counts as made once it is sent.
TEST(KitExchange, SelectKitSendsTheNumberAndAwaitsNothing)
{
    RoutingHarness harness;
    harness.takeSentSysEx();
    harness.processor->getMirror().selectKit(12);
    EXPECT_EQ(sentPayload(harness.takeSentSysEx().at(0)), (std::vector<int>{0x33, 0x0C}));
    EXPECT_EQ(harness.processor->getMirror().getCurrentKit(), 12);
    EXPECT_TRUE(harness.processor->getExchangeDriver().isIdle());
}
