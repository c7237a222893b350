/*
 * Tests StandaloneEngine, which runs the processor outside a host: its controller inputs, and the
 * clock that keeps the processor and the link to the device going. That clock is either a sound
 * card or the Silent Clock, and the clock keeper moves between them. The sound card tests install
 * a FaultyAudioDeviceType through a factory and change its shared Behaviour while the engine runs.
 * They then pump messages until the keeper has reacted, and check the link by what arrives in the
 * simulated device.
 */
#include "support/DeviceHarness.h"
#include "support/FaultyAudioDevice.h"
#include "support/UploadRun.h"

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
    // Channel 0 lets everything through, while 1 to 16 pass just their own channel. Clock and
    // start messages belong to no channel, for which JUCE reports 0, so a filter set to 3 drops
    // them as it drops a note on channel 4.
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

    // Plugged in after the mode was set, so the engine has to notice the new port by itself; that
    // takes a running message loop.
    harness.backend.plugInput("Late Keys");
    EXPECT_TRUE(pumpUntil([&] { return engine.isMidiInputEnabled("Late Keys"); }, 5000));
}

TEST(StandaloneEngine, WithoutAnyInputModeNoControllerIsUsed)
{
    DeviceHarness harness(false);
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
    // The form in which juce::AudioDeviceManager saves its setup, with one child element per
    // enabled MIDI input.
    juce::XmlElement state("DEVICESETUP");
    state.createNewChildElement("MIDIINPUT")->setAttribute("name", "Keys");

    // Built here and not by the harness, because the saved state goes in through the constructor.
    // Being declared after the harness, it is destroyed before the processor it refers to.
    StandaloneEngine engine(*harness.processor, &state, harness.backend, true);
    EXPECT_TRUE(engine.isMidiInputEnabled("Keys"));
}

namespace
{
using Behaviour = FaultyAudioDeviceType::Behaviour;

// Gives the engine a factory for the faulty card. The lambda holds its own reference to the
// behaviour, so test and card share one object, and a change made by the test reaches a card
// already created. The array takes ownership of the new type.
Quorvel::Platform::ClockedAudioDeviceManager::TypeFactory soundCard(const std::shared_ptr<Behaviour>& behaviour)
{
    return [behaviour](juce::OwnedArray<juce::AudioIODeviceType>& types)
    {
        types.add(new FaultyAudioDeviceType(behaviour));
    };
}

juce::String playingType(DeviceHarness& harness)
{
    return harness.engineOwner->engine->getDeviceManager().getCurrentAudioDeviceType();
}
} // namespace

TEST(StandaloneEngine, ASoundCardThatWillNotOpenLeavesTheSilentClockRunning)
{
    DeviceHarness harness;
    const auto card = std::make_shared<Behaviour>();
    // Set before the engine starts, so that the very first attempt to open the card fails.
    card->refusesToOpen = true;
    harness.startEngineWith(soundCard(card));

    ASSERT_TRUE(pumpUntil([&] { return harness.engineOwner->engine->getClockKeeper().isOnSilentClock(); }, 5000));
    EXPECT_TRUE(harness.connect(10000)); // the link works on the silent clock

    // Once the card opens again, it plays, and the link goes on with it.
    card->refusesToOpen = false;
    ASSERT_TRUE(pumpUntil([&] { return playingType(harness) == FaultyAudioDeviceType::typeName; }, 20000));
    // The type name alone tells that the card was selected. Twenty further blocks show that it
    // really calls back, and the kit change after that shows that the link runs on those
    // callbacks.
    const int played = card->blocksPlayed.load();
    EXPECT_TRUE(pumpUntil([&] { return card->blocksPlayed.load() > played + 20; }, 10000));
    harness.processor->getMirror().selectKit(9);
    EXPECT_TRUE(pumpUntil([&] { return harness.device->model().currentKit() == 9; }, 5000));
}

TEST(StandaloneEngine, AnUploadSurvivesTheSoundCardGoingAwayAndComingBack)
{
    DeviceHarness harness;
    const auto card = std::make_shared<Behaviour>();
    harness.startEngineWith(soundCard(card));
    // Waits for the first block, so that the card is known to be the running clock before it is
    // taken away.
    ASSERT_TRUE(pumpUntil([&] { return harness.processor->isPrepared() && card->blocksPlayed.load() > 0; }, 10000));
    ASSERT_EQ(playingType(harness), FaultyAudioDeviceType::typeName);
    ASSERT_TRUE(harness.connect(10000));

    harness.device->setLatencyMs(5); // an upload of several seconds
    UploadRun run(harness);
    ASSERT_TRUE(run.start());
    // About a second into the upload the card falls silent and leaves the device list, like a pulled headset.
    card->blocksBeforeUnplug = card->blocksPlayed.load() + 150;
    // The limit set above is a total and not a number of blocks still to come: with 400 played,
    // the card goes at 550.
    ASSERT_TRUE(pumpUntil([&] { return harness.engineOwner->engine->getClockKeeper().isOnSilentClock(); }, 20000));
    EXPECT_TRUE(harness.processor->isUploading());

    // Plugged back in mid-upload: the card is left alone until the upload has ended, since a switch would
    // hold up its replies; then the clock moves back to it.
    card->blocksBeforeUnplug = -1;
    card->present = true;
    // Taken before the card can be reopened, so that the comparison at the end proves a new open
    // and not the one from the start.
    const int opensBefore = card->opens.load();
    // Remembers a switch seen at any check during the upload, even if the clock had gone back by
    // the next one. The result is negative while the upload runs and is looked at first, so a
    // switch after its end does not count.
    bool switchedMidUpload = false;
    ASSERT_TRUE(pumpUntil(
        [&]
        {
            switchedMidUpload = switchedMidUpload || (run.result.load() < 0 &&
                                                      !harness.engineOwner->engine->getClockKeeper().isOnSilentClock());
            return run.result.load() >= 0;
        },
        120000));
    EXPECT_FALSE(switchedMidUpload);
    EXPECT_EQ(run.result.load(), 1);
    EXPECT_TRUE(pumpUntil([&] { return playingType(harness) == FaultyAudioDeviceType::typeName; }, 20000));
    EXPECT_GT(card->opens.load(), opensBefore);
    // Looks at the slots themselves, since a success result alone would not show a block lost
    // while the clock changed.
    for (int n = 1; n <= 100; ++n)
        EXPECT_TRUE(slotHoldsFactoryPreset(harness.device->model(), n)) << "slot " << n;
}

TEST(StandaloneEngine, ACardThatOpensButNeverPlaysIsNeverSwitchedToAndTriedLessAndLessOften)
{
    // A hung driver: every switch to it used to leave the device's replies undrained until the keeper gave up
    // on it again, every two seconds.
    DeviceHarness harness;
    const auto card = std::make_shared<Behaviour>();
    // The card opens without an error but delivers no blocks, so a successful open must not be
    // taken as proof that it works.
    card->neverCallsBack = true;
    harness.startEngineWith(soundCard(card));
    auto& keeper = harness.engineOwner->engine->getClockKeeper();
    ASSERT_TRUE(pumpUntil([&] { return keeper.isOnSilentClock(); }, 5000));
    ASSERT_TRUE(harness.connect(10000));

    // Nine seconds: tries after 2, then 4 more seconds (each one second long), and none again before 17 s.
    bool leftTheSilentClock = false;
    const auto opensBefore = card->opens.load();
    const auto until = juce::Time::getMillisecondCounter() + 9000;
    // Serves as a timer that keeps messages running: the condition turns true after nine seconds,
    // well within the limit of 20, and samples the keeper on each pass until then.
    pumpUntil(
        [&]
        {
            leftTheSilentClock = leftTheSilentClock || !keeper.isOnSilentClock();
            return juce::Time::getMillisecondCounter() >= until;
        },
        20000);
    EXPECT_FALSE(leftTheSilentClock);
    // Counting began after the connection was made, by which time the first retry may already have
    // passed; hence one or two.
    EXPECT_GE(card->opens.load() - opensBefore, 1);
    EXPECT_LE(card->opens.load() - opensBefore, 2);

    // The link never starved meanwhile.
    harness.processor->getMirror().selectKit(9);
    EXPECT_TRUE(pumpUntil([&] { return harness.device->model().currentKit() == 9; }, 5000));
}
