/*
 * Most of these tests call pollDevice by hand and check what a single poll does to the ports, the
 * identification, the pending announcement and the connected flag. Losing a port is tried for
 * input and output separately, because the two leave different states behind. Other tests cover
 * the controller input, which is chosen by name from stored settings or by index. The last two set
 * a ten-minute poll period, so the device can only be found in time if each finished step triggers
 * the next.
 */
#include "support/DeviceHarness.h"

#include <gtest/gtest.h>

using namespace Kitrestore::Testing;

namespace
{
/** Ports that exist but answer nothing, under another letter case than the configured name. */
void plugSilentPorts(Quorvel::Platform::VirtualMidiPortBackend& backend, const juce::String& name)
{
    backend.plugInput(name);
    // The handler ignores what it is given, so probes stay unanswered and the tests see the ports
    // open without a device being identified.
    backend.plugOutput(name, [](const juce::MidiMessage&) {});
}
} // namespace

TEST(DevicePoll, NothingOpensBeforeTheEngineHasPreparedTheProcessor)
{
    DeviceHarness harness(false);
    plugSilentPorts(harness.backend, "zeph drum");

    // This poll finds matching ports but must leave them closed. The same call after startEngine
    // opens them, so preparation is the only difference.
    harness.processor->pollDevice();
    EXPECT_FALSE(harness.processor->isInputOpen());
    EXPECT_FALSE(harness.processor->isOutputOpen());

    ASSERT_TRUE(harness.startEngine());
    harness.processor->pollDevice();
    EXPECT_TRUE(harness.processor->isInputOpen());
    EXPECT_TRUE(harness.processor->isOutputOpen());
    // The opened port's own name replaces the configured one.
    EXPECT_EQ(harness.processor->midiInputDeviceName, "zeph drum");
}

TEST(DevicePoll, OnlyAnExactNameIgnoringCaseMatches)
{
    DeviceHarness harness(false);
    plugSilentPorts(harness.backend, "ZEPH Drum 2");
    plugSilentPorts(harness.backend, "My ZEPH Drum");
    ASSERT_TRUE(harness.startEngine());

    harness.processor->pollDevice();
    EXPECT_FALSE(harness.processor->isInputOpen());
    // This port was plugged in first, hence index 0. Its full name matches in any mix of cases,
    // while "ZEPH", which is only a part of both listed names, finds nothing.
    EXPECT_EQ(harness.processor->findMidiDeviceIndex("zEpH dRuM 2", true), 0);
    EXPECT_EQ(harness.processor->findMidiDeviceIndex("", true), -1);
    EXPECT_EQ(harness.processor->findMidiDeviceIndex("ZEPH", false), -1);
}

TEST(DevicePoll, UnplugClosesInputAndPostsDisconnectedNoticeReplugReopens)
{
    DeviceHarness harness;
    ASSERT_TRUE(harness.startEngine());
    ASSERT_TRUE(harness.connect());
    EXPECT_TRUE(harness.processor->getPanelFlags().connected.load());

    harness.backend.unplugInput("ZEPH Drum");
    harness.processor->pollDevice();

    EXPECT_FALSE(harness.processor->isInputOpen());
    // Only the input was unplugged, so the output stays open. Identification and the connected
    // flag are lost all the same, and the device has to be announced again.
    EXPECT_TRUE(harness.processor->isOutputOpen());
    EXPECT_TRUE(harness.processor->isAnnouncePending());
    EXPECT_FALSE(harness.processor->isDeviceIdentified());
    EXPECT_FALSE(harness.processor->getPanelFlags().connected.load());

    harness.backend.plugInput("ZEPH Drum");
    ASSERT_TRUE(harness.connect());
    EXPECT_TRUE(harness.processor->isInputOpen());
    EXPECT_TRUE(harness.processor->getPanelFlags().connected.load());
}

TEST(DevicePoll, OutputLossAloneKeepsTheAnnouncementButProbesAgain)
{
    DeviceHarness harness;
    ASSERT_TRUE(harness.startEngine());
    ASSERT_TRUE(harness.connect());

    harness.backend.unplugOutput("ZEPH Drum");
    harness.processor->pollDevice();
    EXPECT_FALSE(harness.processor->isOutputOpen());
    EXPECT_FALSE(harness.processor->isDeviceIdentified());
    // This is the difference from losing the input: no new announcement becomes pending, although
    // identification and the connected flag are cleared in both cases.
    EXPECT_FALSE(harness.processor->isAnnouncePending());
    EXPECT_FALSE(harness.processor->getPanelFlags().connected.load());
}

TEST(DevicePoll, MessagesToClosedPortsAreDropped)
{
    DeviceHarness harness;
    ASSERT_TRUE(harness.startEngine());
    harness.processor->sendMidiMessage(juce::MidiMessage::controllerEvent(1, 7, 100));
    // Waits before looking at the trace, since an empty trace could otherwise just mean that the
    // message was still on its way.
    ASSERT_TRUE(harness.device->waitUntilIdle());
    EXPECT_TRUE(harness.device->trace().entries().empty());
}

TEST(DevicePoll, ControllerInputEqualToTheDeviceInputIsNotEnabled)
{
    DeviceHarness harness;
    harness.backend.plugInput("Keys");
    ASSERT_TRUE(harness.startEngine());

    juce::ValueTree settings("InstanceState");
    settings.setProperty("MidiControllerInputDevice", "ZEPH Drum", nullptr);
    harness.processor->readCommonSettings(settings);
    // The drum's own port is plugged in and could be enabled, so this shows that it is refused for
    // being the device input. "Keys", set through the same property below, is accepted.
    EXPECT_FALSE(harness.engineOwner->isControllerInputEnabled("ZEPH Drum"));

    settings.setProperty("MidiControllerInputDevice", "Keys", nullptr);
    harness.processor->readCommonSettings(settings);
    EXPECT_TRUE(harness.engineOwner->isControllerInputEnabled("Keys"));
    EXPECT_TRUE(harness.processor->isInputOpen()); // the named device ports open at once
}

TEST(DevicePoll, ControllerInputByIndexAndClearing)
{
    // Without the simulated drum the list holds only the two ports below, so "Keys" is index 0 and
    // "Pads" is index 1.
    DeviceHarness harness(false);
    harness.backend.plugInput("Keys");
    harness.backend.plugInput("Pads");
    ASSERT_TRUE(harness.startEngine());

    harness.processor->setControllerInputByIndex(1);
    EXPECT_EQ(harness.processor->controllerInputDeviceName, "Pads");
    EXPECT_TRUE(harness.engineOwner->isControllerInputEnabled("Pads"));
    // exchange reads the flag and resets it in one step, so the change is consumed here.
    EXPECT_TRUE(harness.processor->getPanelFlags().settingsChanged.exchange(false));

    // An index of -1 stands for no controller: the stored name is emptied and the port that was in
    // use is disabled.
    harness.processor->setControllerInputByIndex(-1);
    EXPECT_TRUE(harness.processor->controllerInputDeviceName.isEmpty());
    EXPECT_FALSE(harness.engineOwner->isControllerInputEnabled("Pads"));
}

// Nothing waits for the poll's period: the first poll runs as soon as the engine has prepared the processor, the
// probe starts as soon as both ports are open, and the device is announced as soon as its settings are read.
// With a period far longer than the wait, only polls triggered by those events can find the device.
TEST(DevicePoll, TheDeviceIsFoundWithoutWaitingForThePollPeriod)
{
    DeviceHarness harness;
    harness.processor->startDevicePoll(10 * 60 * 1000);
    ASSERT_TRUE(harness.startEngine());
    EXPECT_TRUE(pumpUntil(
        [&] { return harness.processor->isDeviceIdentified() && !harness.processor->isAnnouncePending(); }, 20000));
}

TEST(DevicePoll, PortsThatComeBackAreProbedAtTheNextPollWithoutAnotherPeriod)
{
    DeviceHarness harness;
    harness.processor->startDevicePoll(10 * 60 * 1000);
    ASSERT_TRUE(harness.startEngine());
    // The device must have been announced once before the unplugging, or the pending state checked
    // below could be left over from the start.
    ASSERT_TRUE(pumpUntil([&] { return !harness.processor->isAnnouncePending(); }, 20000));

    harness.backend.unplugInput("ZEPH Drum");
    // Called by hand because the next timed poll is ten minutes away and the lost port would go
    // unnoticed until then.
    harness.processor->pollDevice();
    ASSERT_TRUE(harness.processor->isAnnouncePending());
    harness.backend.plugInput("ZEPH Drum");
    // One poll notices the port; opening it, probing and announcing follow without another.
    harness.processor->pollDevice();
    EXPECT_TRUE(pumpUntil(
        [&] { return harness.processor->isDeviceIdentified() && !harness.processor->isAnnouncePending(); }, 20000));
}
