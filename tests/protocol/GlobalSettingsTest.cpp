#include "support/DeviceHarness.h"
#include "support/RoutingHarness.h"

#include <gtest/gtest.h>

using namespace Kitrestore::Testing;

namespace
{

std::vector<int> payloadOf(const juce::MidiMessage& message)
{
    const auto* data = message.getRawData();
    return std::vector<int>(data + 6, data + message.getRawDataSize() - 1);
}

std::vector<std::vector<int>> sentPayloads(RoutingHarness& harness)
{
    std::vector<std::vector<int>> result;
    for (const auto& m : harness.takeSentSysEx())
        result.push_back(payloadOf(m));
    return result;
}

/** Answers setting reads the way a device that knows every setting does. */
void answer(RoutingHarness& harness, int setting, int value)
{
    harness.processor->dispatchSysEx(deviceFrame({0x00, 0x22, 0x00, setting, value}));
}

} // namespace

TEST(GlobalSettings, SevenAnswersFillTheSettingsAndEndTheBusyState)
{
    RoutingHarness harness;
    harness.takeSentSysEx();
    harness.processor->readGlobalSettings();
    EXPECT_TRUE(harness.processor->isBusy());
    EXPECT_EQ(harness.processor->getBusyText(), "GETTING CONFIG");

    const std::pair<int, int> answers[] = {{0x01, 1}, {0x05, 1}, {0x08, 1}, {0x06, 0}, {0x0B, 1}, {0x02, 0}, {0x0C, 2}};
    for (const auto& [setting, value] : answers)
    {
        const auto sent = sentPayloads(harness);
        ASSERT_EQ(sent, (std::vector<std::vector<int>>{{0x22, 0x00, setting}}));
        answer(harness, setting, value);
    }

    auto& settings = harness.processor->getGlobalSettings();
    EXPECT_EQ(settings.knobBehaviour.load(), 1);
    EXPECT_TRUE(settings.unlabelledSetting.load());
    EXPECT_TRUE(settings.sendProgramChange.load());
    EXPECT_FALSE(settings.receiveProgramChange.load());
    EXPECT_TRUE(settings.midiInterface.load());
    EXPECT_FALSE(settings.midiSoftThru.load());
    EXPECT_EQ(settings.midiSync.load(), 2);
    EXPECT_FALSE(harness.processor->isBusy());
    EXPECT_TRUE(harness.processor->getPanelFlags().portsChanged.load());
}

TEST(GlobalSettings, KnobBehaviourWithoutValueIsRecordedAsNotReported)
{
    RoutingHarness harness;
    harness.processor->getGlobalSettings().knobBehaviour = 2;
    harness.takeSentSysEx();
    harness.processor->readGlobalSettings();
    harness.processor->dispatchSysEx(deviceFrame({0x00, 0x22, 0x00, 0x01}));
    EXPECT_EQ(sentPayloads(harness).back(), (std::vector<int>{0x22, 0x00, 0x05}));
    for (int setting : {0x05, 0x08, 0x06, 0x0B, 0x02, 0x0C})
        answer(harness, setting, 0);
    EXPECT_EQ(harness.processor->getGlobalSettings().knobBehaviour.load(), -1);
}

TEST(GlobalSettings, ShortAnswerLaterInTheChainEndsByTimeOutWithoutChanges)
{
    RoutingHarness harness;
    harness.takeSentSysEx();
    harness.processor->readGlobalSettings();
    answer(harness, 0x01, 2);
    answer(harness, 0x05, 1);
    harness.processor->dispatchSysEx(deviceFrame({0x00, 0x22, 0x00, 0x08}));
    EXPECT_TRUE(harness.processor->isBusy());

    ASSERT_TRUE(pumpUntil([&] { return !harness.processor->isBusy(); }, 7000));
    EXPECT_EQ(harness.processor->getGlobalSettings().knobBehaviour.load(), -1);
    EXPECT_FALSE(harness.processor->getGlobalSettings().unlabelledSetting.load());
}

TEST(GlobalSettings, RefusalEndsTheReadAtOnce)
{
    RoutingHarness harness;
    harness.processor->readGlobalSettings();
    answer(harness, 0x01, 2);
    harness.processor->dispatchSysEx(deviceFrame({0x01, 0x22, 0x00, 0x05, 0x01}));
    EXPECT_FALSE(harness.processor->isBusy());
    EXPECT_EQ(harness.processor->getGlobalSettings().knobBehaviour.load(), -1);
}

TEST(GlobalSettings, SaverSwitchesModalityThenWritesNarrowOrWide)
{
    const std::tuple<int, int, bool, std::vector<int>> cases[] = {
        {0x0C, 2, false, {0x21, 0x00, 0x0C, 0x02}},
        {0x08, 1, false, {0x21, 0x00, 0x08, 0x01}},
        {0x0C, 200, true, {0x21, 0x20, 0x0C, 0x01, 0x48}},
    };
    for (const auto& [setting, value, wide, write] : cases)
    {
        RoutingHarness harness;
        harness.takeSentSysEx();
        harness.processor->saveGlobalSetting(setting, value, wide);
        EXPECT_EQ(sentPayloads(harness), (std::vector<std::vector<int>>{{0x11, 0x01, 0x05}}));
        harness.processor->dispatchSysEx(deviceFrame({0x00, 0x11}));
        EXPECT_EQ(sentPayloads(harness), (std::vector<std::vector<int>>{write}));
        harness.processor->dispatchSysEx(deviceFrame({0x00, 0x21}));
        EXPECT_EQ(harness.processor->getNumSysExReceivers(), 0);
    }
}

TEST(GlobalSettings, RefusedModalityWritesNothing)
{
    RoutingHarness harness;
    harness.takeSentSysEx();
    harness.processor->saveGlobalSetting(0x02, 1, false);
    harness.processor->dispatchSysEx(deviceFrame({0x01, 0x11}));
    EXPECT_EQ(sentPayloads(harness).size(), 1u);
    EXPECT_EQ(harness.processor->getNumSysExReceivers(), 0);
}

TEST(GlobalSettings, SaverAgainstTheSimulatedDevice)
{
    DeviceHarness harness;
    ASSERT_TRUE(harness.startEngine());
    ASSERT_TRUE(harness.connect(5000));
    harness.processor->saveGlobalSetting(0x08, 1, false);
    EXPECT_TRUE(pumpUntil([&] { return harness.device->model().globalSetting(0x08) == 1; }, 5000));
    EXPECT_EQ(harness.device->model().modality(), 0x05);
}

TEST(GlobalSettings, AnotherSaversWriteAnswerDoesNotEndAWaitingSaver)
{
    RoutingHarness harness;
    harness.takeSentSysEx();
    harness.processor->saveGlobalSetting(0x08, 1, false);
    harness.processor->dispatchSysEx(deviceFrame({0x00, 0x11})); // first saver writes
    harness.processor->saveGlobalSetting(0x0C, 2, false);        // second saver asks for the modality
    harness.processor->dispatchSysEx(deviceFrame({0x00, 0x21})); // answer to the first write
    harness.processor->dispatchSysEx(deviceFrame({0x00, 0x11})); // answer to the second modality
    const auto sent = sentPayloads(harness);
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[3], (std::vector<int>{0x21, 0x00, 0x0C, 0x02}));
}
