/*
 * Checks how the processor reads and writes the device's global settings by looking at the SysEx
 * it sends and feeding it hand-made answers, with one test against the simulated device. A read
 * asks for one setting at a time and sends the next request only once the last is answered, so the
 * tests take the sent message before each answer. A write is two exchanges, a modality request and
 * then the setting itself.
 */
#include "support/DeviceHarness.h"
#include "support/RoutingHarness.h"

#include <gtest/gtest.h>

using namespace Kitrestore::Testing;

namespace
{

std::vector<int> payloadOf(const juce::MidiMessage& message)
{
    // Skips F0 and five header bytes and leaves out the closing F7. The message needs at least
    // seven bytes, or the range would run backwards.
    const auto* data = message.getRawData();
    return std::vector<int>(data + 6, data + message.getRawDataSize() - 1);
}

/** What the processor sent since the last look, once at least atLeast messages have gone. */
std::vector<std::vector<int>> sentPayloads(RoutingHarness& harness, size_t atLeast = 1)
{
    std::vector<std::vector<int>> result;
    for (const auto& m : harness.takeSentSysEx(atLeast))
        result.push_back(payloadOf(m));
    return result;
}

/** Answers setting reads the way a device that knows every setting does. */
void answer(RoutingHarness& harness, int setting, int value)
{
    harness.processor->dispatchSysEx(deviceFrame({0x00, 0x22, 0x00, setting, value}));
}

} // namespace

// The facade: the read makes the processor busy, and what it read reaches the settings and the page.
TEST(GlobalSettings, SevenAnswersFillTheSettingsAndEndTheBusyState)
{
    RoutingHarness harness;
    // Clears whatever was sent before the read, so that the first look in the loop holds the
    // read's request alone.
    harness.takeSentSysEx();
    harness.processor->readGlobalSettings();
    EXPECT_TRUE(harness.processor->isBusy());
    EXPECT_EQ(harness.processor->getBusyText(), "GETTING CONFIG");

    // This is the order in which the read asks, and the loop insists on it: the second request
    // must be 22 00 05, and it comes only after setting 0x01 was answered. The two settings
    // answered with 0 are the two flags expected to be false.
    const std::pair<int, int> answers[] = {{0x01, 1}, {0x05, 1}, {0x08, 1}, {0x06, 0}, {0x0B, 1}, {0x02, 0}, {0x0C, 2}};
    for (const auto& [setting, value] : answers)
    {
        const auto sent = sentPayloads(harness);
        ASSERT_EQ(sent, (std::vector<std::vector<int>>{{0x22, 0x00, setting}}));
        answer(harness, setting, value);
    }
    ASSERT_TRUE(harness.waitUntilIdle());

    auto& settings = harness.processor->getGlobalSettings();
    EXPECT_EQ(settings.knobBehaviour.load(), 1);
    EXPECT_TRUE(settings.unlabelledSetting.load());
    EXPECT_TRUE(settings.sendProgramChange.load());
    EXPECT_FALSE(settings.receiveProgramChange.load());
    EXPECT_TRUE(settings.midiInterface.load());
    EXPECT_FALSE(settings.midiSoftThru.load());
    EXPECT_EQ(settings.midiSync.load(), 2);
    EXPECT_FALSE(harness.processor->isBusy());
    EXPECT_TRUE(harness.processor->getPanelFlags().settingsChanged.load());
}

TEST(GlobalSettings, AFailedReadChangesNothingAndEndsTheBusyState)
{
    RoutingHarness harness;
    // Starts from a value the device does not report: setting 0x01 is answered with 1, then the
    // next request is refused with status 0x01. A 2 at the end shows that a half-finished read
    // hands nothing on.
    harness.processor->getGlobalSettings().knobBehaviour = 2;
    harness.takeSentSysEx();
    harness.processor->readGlobalSettings();
    sentPayloads(harness);
    answer(harness, 0x01, 1);
    sentPayloads(harness);
    harness.processor->dispatchSysEx(deviceFrame({0x01, 0x22, 0x00, 0x05, 0x01}));
    ASSERT_TRUE(harness.waitUntilIdle());
    EXPECT_FALSE(harness.processor->isBusy());
    EXPECT_EQ(harness.processor->getGlobalSettings().knobBehaviour.load(), 2);
}

TEST(GlobalSettings, SaverAgainstTheSimulatedDevice)
{
    DeviceHarness harness;
    ASSERT_TRUE(harness.startEngine());
    ASSERT_TRUE(harness.connect(5000));
    harness.processor->saveGlobalSetting(0x08, 1, false);
    EXPECT_TRUE(pumpUntil([&] { return harness.device->model().globalSetting(0x08) == 1; }, 5000));
    // Modality 0x05 is the one requested before the setting is written, as the next test shows
    // byte by byte.
    EXPECT_EQ(harness.device->model().modality(), 0x05);
}

// Writes wait for each other: the second's modality request goes only once the first write is answered, so an
// answer can never be taken for the other write's.
TEST(GlobalSettings, WritesQueueOneAfterTheOther)
{
    RoutingHarness harness;
    harness.takeSentSysEx();
    harness.processor->saveGlobalSetting(0x08, 1, false);
    harness.processor->saveGlobalSetting(0x0C, 2, false);
    // Comparing the whole list shows that the second write has sent nothing yet. Each write asks
    // for the modality again, so the four messages go 11, 21, 11, 21.
    EXPECT_EQ(sentPayloads(harness), (std::vector<std::vector<int>>{{0x11, 0x01, 0x05}}));
    harness.processor->dispatchSysEx(deviceFrame({0x00, 0x11}));
    EXPECT_EQ(sentPayloads(harness), (std::vector<std::vector<int>>{{0x21, 0x00, 0x08, 0x01}}));
    harness.processor->dispatchSysEx(deviceFrame({0x00, 0x21}));
    EXPECT_EQ(sentPayloads(harness), (std::vector<std::vector<int>>{{0x11, 0x01, 0x05}}));
    harness.processor->dispatchSysEx(deviceFrame({0x00, 0x11}));
    EXPECT_EQ(sentPayloads(harness), (std::vector<std::vector<int>>{{0x21, 0x00, 0x0C, 0x02}}));
    harness.processor->dispatchSysEx(deviceFrame({0x00, 0x21}));
    EXPECT_TRUE(harness.waitUntilIdle());
}
