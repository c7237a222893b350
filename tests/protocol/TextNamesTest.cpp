#include "support/DeviceHarness.h"
#include "support/RoutingHarness.h"
#include "support/SysExBytes.h"

#include <protocol/NameReader.h>
#include <protocol/PatternNameWrite.h>

#include <gtest/gtest.h>

using namespace Kitrestore::Testing;
using Quorvel::ZEPH::NameReader;
using Quorvel::ZEPH::PatternNameWrite;
using Quorvel::ZEPH::startRequest;

TEST(TextNames, SetterMessages)
{
    const std::pair<juce::String, std::vector<int>> cases[] = {
        {"Groove", {0x28, 0x02, 0x03, 0x00, 0x47, 0x72, 0x6F, 0x6F, 0x76, 0x65}},
        {"", {0x28, 0x02, 0x03, 0x00}},
    };
    for (const auto& [name, expected] : cases)
    {
        RoutingHarness harness;
        harness.takeSentSysEx();
        startRequest<PatternNameWrite>(*harness.processor, nullptr, 3, name);
        EXPECT_EQ(sentPayload(harness.takeSentSysEx().at(0)), expected);
    }

    RoutingHarness harness;
    harness.takeSentSysEx();
    startRequest<PatternNameWrite>(*harness.processor, nullptr, 3, juce::String::repeatedString("x", 40));
    EXPECT_EQ(sentPayload(harness.takeSentSysEx().at(0)).size(), 4u + 30u);
}

TEST(TextNames, SetterAgainstTheSimulatedDevice)
{
    DeviceHarness harness;
    ASSERT_TRUE(harness.startEngine());
    ASSERT_TRUE(harness.connect(5000));
    std::atomic<bool> stored{false}; // set on the audio thread
    startRequest<PatternNameWrite>(
        *harness.processor, [&] { stored = true; }, 12, juce::String("Fill\nB"));
    ASSERT_TRUE(pumpUntil([&] { return stored.load(); }, 5000));
    EXPECT_EQ(harness.device->model().patternName(12), "Fill\r\nB");
}

TEST(TextNames, ReadsAllHundredNamesWithRisingProgress)
{
    DeviceHarness harness;
    ASSERT_TRUE(harness.startEngine());
    ASSERT_TRUE(harness.connect(5000));
    harness.device->model().setKitSlot(1, zephsim::ZephDrumModel::defaultKit());

    // The callback runs on the audio thread: the names are written before the flag goes up.
    std::atomic<bool> done{false};
    juce::StringArray names;
    std::vector<float> progress;
    startRequest<NameReader>(
        *harness.processor,
        [&](const juce::StringArray& read)
        {
            names = read;
            done = true;
        },
        2, juce::String("READING NAMES"));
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

TEST(TextNames, RefusedOrMismatchedRepliesAreSkipped)
{
    RoutingHarness harness;
    harness.takeSentSysEx();
    auto* read = new NameReader(*harness.processor, 2, "NAMES"); // driven by hand on this thread
    read->start();
    for (int slot = 1; slot <= 4; ++slot)
        harness.processor->dispatchSysEx(deviceFrame({0x00, 0x29, 0x02, slot, 0x00, 0x41}));
    // Slot 5: the documented example, then a refusal for slot 6.
    harness.processor->dispatchSysEx(deviceFrame({0x00, 0x29, 0x02, 0x05, 0x00, 0x20, 0x41, 0x42, 0x20}));
    EXPECT_EQ(read->getNames()[4], "AB");
    harness.processor->dispatchSysEx(deviceFrame({0x01, 0x29, 0x02, 0x06, 0x00, 0x43}));
    EXPECT_TRUE(read->getNames()[5].isEmpty());
    const auto sent = harness.takeSentSysEx();
    EXPECT_EQ(sentPayload(sent.back()), (std::vector<int>{0x29, 0x02, 0x07, 0x00}));
}

TEST(TextNames, SixSilentTicksEndTheReadWithoutCallback)
{
    RoutingHarness harness;
    std::atomic<bool> called{false};
    const auto started = juce::Time::getMillisecondCounter();
    startRequest<NameReader>(
        *harness.processor, [&](const juce::StringArray&) { called = true; }, 1, juce::String("NAMES"));
    EXPECT_TRUE(harness.processor->isBusy());
    ASSERT_TRUE(pumpUntil([&] { return !harness.processor->isBusy(); }, 30000));
    // Six one-second ticks, not fewer: a timer never fires early, so anything under five and a half seconds
    // means the read gave up too soon.
    EXPECT_GE(juce::Time::getMillisecondCounter() - started, 5500u);
    EXPECT_FALSE(called);
    EXPECT_EQ(harness.processor->getNumSysExReceivers(), 0);
}
