#include "support/DeviceHarness.h"
#include "support/RoutingHarness.h"

#include <devicedata/ZEPHProcessorParameter.h>

#include <platform/SilentClockDevice.h>

#include <gtest/gtest.h>

using namespace Kitrestore::Testing;

namespace
{
juce::MidiBuffer bufferOf(const juce::MidiMessage& message)
{
    juce::MidiBuffer buffer;
    buffer.addEvent(message, 0);
    return buffer;
}
} // namespace

TEST(MidiRouting, ControllerMessagesPassTheInputChannelFilterAndMoveToTheOutputChannel)
{
    struct Case
    {
        int inputChannel;
        juce::MidiMessage message;
        bool forwarded;
    };
    const Case cases[] = {
        {2, juce::MidiMessage::noteOn(3, 60, 1.0f), false}, {0, juce::MidiMessage::noteOn(3, 60, 1.0f), true},
        {2, juce::MidiMessage::noteOn(2, 60, 1.0f), true},  {2, juce::MidiMessage::midiStart(), false},
        {0, juce::MidiMessage::midiStart(), true},
    };

    for (const auto& c : cases)
    {
        RoutingHarness harness;
        harness.processor->midiInputChannel = c.inputChannel;
        harness.block(16, bufferOf(c.message));
        const auto sent = harness.takeSent();
        ASSERT_EQ(sent.size(), c.forwarded ? 1u : 0u) << c.message.getDescription();
        if (c.forwarded && c.message.getChannel() != 0)
        {
            EXPECT_EQ(sent[0].getChannel(), 10); // output channel 9 is MIDI channel 10
            EXPECT_EQ(sent[0].getNoteNumber(), 60);
        }
    }
}

TEST(MidiRouting, DeviceMessagesAreNeverEchoed)
{
    RoutingHarness harness;
    harness.deviceSends(juce::MidiMessage::noteOn(10, 36, 1.0f));
    harness.deviceSends(juce::MidiMessage::controllerEvent(10, 20, 5));
    EXPECT_TRUE(harness.takeSent().empty());
}

TEST(MidiRouting, ControlChangesFromTheDeviceMoveParametersWithoutEcho)
{
    RoutingHarness harness;
    auto* level = harness.processor->findParameterByController(20); // Kick 1 Level, 0..127
    harness.processor->getPanelFlags().parametersChanged = false;

    harness.deviceSends(juce::MidiMessage::controllerEvent(10, 20, 100));
    EXPECT_FLOAT_EQ(level->getValue(), 100.0f / 127.0f);
    EXPECT_TRUE(level->takeValueChanged());
    EXPECT_TRUE(harness.processor->getPanelFlags().parametersChanged.load());

    // The panel takes the refresh; the next change asks for it again.
    harness.processor->getPanelFlags().parametersChanged = false;
    harness.deviceSends(juce::MidiMessage::controllerEvent(10, 20, 90));
    EXPECT_TRUE(harness.processor->getPanelFlags().parametersChanged.load()) << "every change asks for a refresh";

    harness.deviceSends(juce::MidiMessage::controllerEvent(10, 100, 5)); // not in the table
    harness.deviceSends(juce::MidiMessage::controllerEvent(10, 80, 0));  // Kick 1 Type
    EXPECT_FLOAT_EQ(harness.processor->findParameter("Kick1Type")->getValue(), -0.25f);
    EXPECT_TRUE(harness.takeSent().empty());
}

TEST(MidiRouting, ParameterChangesSendTheirControllerOnTheOutputChannel)
{
    RoutingHarness harness;
    harness.processor->findParameter("Swing")->setValue(0.5f);
    harness.processor->midiOutputChannel = 20; // clamped to 15
    harness.processor->findParameter("Kick1Level")->setValue(1.0f);

    auto sent = harness.takeSent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].getRawData()[0], 0xB9);
    EXPECT_EQ(sent[0].getRawData()[1], 9);
    EXPECT_EQ(sent[0].getRawData()[2], 60);
    EXPECT_EQ(sent[1].getRawData()[0], 0xBF);
    EXPECT_EQ(sent[1].getRawData()[2], 127);

    // "Song Length" has no controller: nothing on the channel.
    harness.processor->findParameter("Song Length")->setValue(0.1f);
    EXPECT_TRUE(harness.takeSent().empty());
}

TEST(MidiRouting, StartAndStopFollowTheDeviceWithinTheChannelFilter)
{
    RoutingHarness harness;
    harness.processor->midiInputChannel = 2;
    harness.deviceSends(juce::MidiMessage::midiStart());
    EXPECT_FALSE(harness.processor->isDeviceRunning());

    harness.processor->midiInputChannel = 0;
    harness.deviceSends(juce::MidiMessage::midiStart());
    EXPECT_TRUE(harness.processor->isDeviceRunning());
    EXPECT_TRUE(harness.processor->getPanelFlags().transportChanged.load());
    harness.deviceSends(juce::MidiMessage::midiStop());
    EXPECT_FALSE(harness.processor->isDeviceRunning());
}

TEST(MidiRouting, DeviceMidiIsDrainedOnlyAfterMoreThan32Samples)
{
    RoutingHarness harness;
    harness.fromDevice(juce::MidiMessage::midiStart());
    harness.block(16);
    EXPECT_FALSE(harness.processor->isDeviceRunning());
    harness.block(16);
    EXPECT_FALSE(harness.processor->isDeviceRunning());
    harness.block(16);
    EXPECT_TRUE(harness.processor->isDeviceRunning());
}

TEST(MidiRouting, ClockAtTheTempoIntervalWhenSynced)
{
    RoutingHarness harness;
    harness.deviceSends(juce::MidiMessage::midiStart());
    harness.takeSent();

    // Internal sync: no clock.
    for (int i = 0; i < 4; ++i)
        harness.block(512);
    EXPECT_TRUE(harness.takeSent().empty());
    EXPECT_TRUE(Quorvel::Platform::SilentClockDevice::isRestingAllowed()) << "nothing counts samples";

    // 120 BPM at 48 kHz: one clock every 1000 samples, so every second block of 512.
    harness.processor->getGlobalSettings().midiSync = 1;
    int clocks = 0;
    std::vector<int> clockBlocks;
    for (int i = 0; i < 10; ++i)
    {
        harness.block(512);
        for (const auto& m : harness.takeSent())
            if (m.isMidiClock())
                ++clocks, clockBlocks.push_back(i);
    }
    EXPECT_EQ(clocks, 5);
    EXPECT_FALSE(Quorvel::Platform::SilentClockDevice::isRestingAllowed()) << "the clock wants steady blocks";
    for (size_t i = 1; i < clockBlocks.size(); ++i)
        EXPECT_EQ(clockBlocks[i] - clockBlocks[i - 1], 2);

    // A block longer than the interval carries every clock that falls due in it: 120 samples left over, plus
    // 8192, make eight. (One clock a block capped the tempo near 234 BPM on the silent clock's 1024 samples.)
    harness.processor->getGlobalSettings().midiSync = 2;
    harness.block(8192);
    EXPECT_EQ(harness.takeSent().size(), 8u);

    // 300 BPM in blocks of 1024: 400 samples a clock, so 256 clocks in 100 blocks, none lost.
    harness.processor->deviceIdentified({}); // its notices are heard from now on
    harness.deviceSends(deviceFrame({0x27, 0x00, 0x18, 300 / 128, 300 % 128}));
    ASSERT_EQ(harness.processor->getTempo(), 300);
    harness.takeSent();
    int fast = 0;
    for (int i = 0; i < 100; ++i)
    {
        harness.block(1024);
        for (const auto& m : harness.takeSent())
            fast += m.isMidiClock() ? 1 : 0;
    }
    EXPECT_NEAR(fast, 256, 1);
}

TEST(MidiRouting, NothingTheDeviceSentIsSkippedAfterTheCallbackStalled)
{
    // JUCE's collector drops what is older than 32 drained blocks: after a one-second stall and a 48-sample
    // drain, that is everything. Every reply must still reach the processor.
    RoutingHarness harness;
    harness.block(64);
    auto& activity = harness.processor->getPanelFlags().midiInputActivity;
    const auto before = activity.load();
    for (int i = 0; i < 20; ++i)
        harness.fromDevice(juce::MidiMessage::controllerEvent(1, 20, i));

    juce::Thread::sleep(1000); // the stall itself
    for (int i = 0; i < 3; ++i)
        harness.block(16);
    EXPECT_EQ(activity.load() - before, 20u);
}

TEST(MidiRouting, NothingTheDeviceSentIsLostWhileTheClockChanges)
{
    // The clock keeper prepares the processor again whenever it switches between the sound card and the silent
    // clock, while the device's input keeps arriving on its own thread.
    RoutingHarness harness;
    auto& activity = harness.processor->getPanelFlags().midiInputActivity;
    const auto before = activity.load();
    constexpr unsigned sent = 3000;
    std::atomic<bool> sending{true};
    std::thread device(
        [&]
        {
            for (unsigned i = 0; i < sent; ++i)
                harness.backend.deliverToInput("ZEPH Drum", juce::MidiMessage::controllerEvent(1, 20, 1));
            harness.backend.waitUntilDelivered();
            sending = false;
        });
    for (int round = 0; sending; ++round)
    {
        harness.processor->prepareToPlay(round % 2 == 0 ? 44100.0 : 48000.0, 512);
        harness.block(64);
    }
    device.join();
    harness.block(64);
    EXPECT_EQ(activity.load() - before, sent);
}
