#include "support/DeviceHarness.h"
#include "support/RoutingHarness.h"
#include "support/SysExBytes.h"

#include <protocol/AcknowledgedWrite.h>

#include <gtest/gtest.h>

using namespace Kitrestore::Testing;
using Quorvel::ZEPH::PatternNameWrite;

TEST(TextNames, SetterAgainstTheSimulatedDevice)
{
    DeviceHarness harness;
    ASSERT_TRUE(harness.startEngine());
    ASSERT_TRUE(harness.connect(5000));
    std::atomic<bool> stored{false}; // set on the driver's thread
    harness.processor->getExchangeDriver().submit<PatternNameWrite>(
        std::make_unique<PatternNameWrite>(12, juce::String("Fill\nB")),
        [&](PatternNameWrite& write) { stored = write.hasSucceeded(); });
    ASSERT_TRUE(pumpUntil([&] { return stored.load(); }, 5000));
    EXPECT_EQ(harness.device->model().patternName(12), "Fill\r\nB");
}

TEST(TextNames, ReadsAllHundredNamesWithRisingProgress)
{
    DeviceHarness harness;
    ASSERT_TRUE(harness.startEngine());
    ASSERT_TRUE(harness.connect(5000));
    harness.device->model().setKitSlot(1, zephsim::ZephDrumModel::defaultKit());

    // The callback runs on the driver's thread: the names are written before the flag goes up.
    std::atomic<bool> done{false};
    juce::StringArray names;
    std::vector<float> progress;
    harness.processor->readNames(2, "READING NAMES",
                                 [&](const juce::StringArray& read)
                                 {
                                     names = read;
                                     done = true;
                                 });
    ASSERT_TRUE(pumpUntil([&] { return harness.processor->isBusy(); }, 5000));
    while (!done)
    {
        if (harness.processor->isBusy())
            progress.push_back(harness.processor->getBusyProgress());
        ASSERT_TRUE(pumpUntil([&] { return done || harness.processor->getBusyProgress() != progress.back(); }, 5000));
        // Completion needs one more payload after the last request; any device traffic will do.
        if (harness.processor->getBusyProgress() > 1.0f)
            harness.device->sendUnsolicited(zephsim::ZephDrumModel::tempoNotice(100));
    }
    ASSERT_EQ(names.size(), 100);
    EXPECT_EQ(names[0], "Pattern 1");
    EXPECT_EQ(names[99], "Pattern 100");
    EXPECT_FALSE(harness.processor->isBusy());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
}

TEST(TextNames, SixSilentTicksEndTheReadWithoutCallback)
{
    RoutingHarness harness;
    std::atomic<bool> called{false};
    const auto started = juce::Time::getMillisecondCounter();
    harness.processor->readNames(1, "NAMES", [&](const juce::StringArray&) { called = true; });
    ASSERT_TRUE(pumpUntil([&] { return harness.processor->isBusy(); }, 5000));
    ASSERT_TRUE(pumpUntil([&] { return !harness.processor->isBusy(); }, 30000));
    // Six one-second ticks, not fewer: a timer never fires early, so anything under five and a half seconds
    // means the read gave up too soon.
    EXPECT_GE(juce::Time::getMillisecondCounter() - started, 5500u);
    EXPECT_FALSE(called);
    EXPECT_TRUE(harness.processor->getExchangeDriver().isIdle());
}
