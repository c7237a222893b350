/*
 * Checks the MIDI channel filter on one-event buffers, then builds whole engines and looks at
 * which audio device and MIDI inputs they end up using. The harness supplies the processor and a
 * backend into which inputs can be plugged before or after the start. Where the harness starts the
 * engine, startEngine must succeed before engineOwner is dereferenced. The last test builds its
 * own engine, because the saved state goes in through the constructor.
 */
#include "support/DeviceHarness.h"

#include <gtest/gtest.h>

using namespace Kitrestore::Testing;
using Quorvel::Brisk::StandaloneEngine;

namespace
{
struct FilterCase
{
    int channel;
    juce::MidiMessage message;
    bool passes;
};
} // namespace

TEST(StandaloneEngine, ControllerChannelFilter)
{
    // Channel 0 lets everything through, clock included. Any other number passes its own channel
    // only, so clock and start, which carry no channel, are dropped at 3.
    const FilterCase cases[] = {
        {0, juce::MidiMessage::noteOn(4, 60, 1.0f), true},
        {0, juce::MidiMessage::midiClock(), true},
        {3, juce::MidiMessage::noteOn(3, 60, 1.0f), true},
        {3, juce::MidiMessage::noteOn(4, 60, 1.0f), false},
        {3, juce::MidiMessage::midiClock(), false},
        {3, juce::MidiMessage::midiStart(), false},
        {16, juce::MidiMessage::controllerEvent(16, 7, 1), true},
    };

    for (const auto& c : cases)
    {
        // Fresh buffers for each case keep the expected count at exactly 0 or 1.
        juce::MidiBuffer source, destination;
        source.addEvent(c.message, 0);
        StandaloneEngine::filterChannel(source, destination, c.channel);
        EXPECT_EQ(destination.getNumEvents(), c.passes ? 1 : 0)
            << "channel " << c.channel << " status " << static_cast<int>(c.message.getRawData()[0]);
    }
}

TEST(StandaloneEngine, SilentClockDrivesTheProcessor)
{
    DeviceHarness harness(false);
    ASSERT_TRUE(harness.startEngine());
    auto* device = harness.engineOwner->engine->getDeviceManager().getCurrentAudioDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->getName(), "Silent Clock");
    EXPECT_TRUE(device->isPlaying());
}

TEST(StandaloneEngine, AnyInputModePicksUpKeyboardsPluggedInLater)
{
    DeviceHarness harness(false);
    ASSERT_TRUE(harness.startEngine());
    auto& engine = *harness.engineOwner->engine;
    engine.setMidiIsAny(true);

    // The input appears only after the mode is on, so the engine has to notice it by itself; that
    // takes time, hence the polling.
    harness.backend.plugInput("Late Keys");
    EXPECT_TRUE(pumpUntil([&] { return engine.isMidiInputEnabled("Late Keys"); }, 5000));
}

TEST(StandaloneEngine, WithoutAnyInputModeNoControllerIsUsed)
{
    DeviceHarness harness(false);
    // Plugged in before the start, so a disabled result cannot come from the input being absent.
    harness.backend.plugInput("Keys");
    ASSERT_TRUE(harness.startEngine());
    juce::PropertiesFile::Options options;
    options.applicationName = "engine-test";
    options.folderName = "Quorvel/EngineTest";
    options.filenameSuffix = ".properties";
    juce::PropertiesFile settings(options);
    harness.engineOwner->engine->loadMidiSettings(settings, false);
    EXPECT_FALSE(harness.engineOwner->engine->isMidiInputEnabled("Keys"));
}

TEST(StandaloneEngine, SavedStateEnablesItsControllerInput)
{
    DeviceHarness harness(false);
    harness.backend.plugInput("Keys");
    // Same shape as the XML that JUCE's AudioDeviceManager saves: one MIDIINPUT child for each
    // enabled input, matched by name.
    juce::XmlElement state("DEVICESETUP");
    state.createNewChildElement("MIDIINPUT")->setAttribute("name", "Keys");

    StandaloneEngine engine(*harness.processor, &state, harness.backend, true);
    EXPECT_TRUE(engine.isMidiInputEnabled("Keys"));
}
