/*
 * These tests follow the link from the first poll to an announced device, using a simulated drum
 * whose identity, faults and answer delay can be set. A poll leads to open ports and a probe, a
 * valid reply identifies the device, its settings are read, and only then does the connected flag
 * go up. Much of this is posted or runs on other threads, so the tests pump messages or wait for
 * the device to be idle before they check a result. The later tests cover how port names are
 * matched and what happens when another program holds the ports.
 */
#include "support/DeviceHarness.h"

#include <platform/VirtualMidiPortBackend.h>

#include <gtest/gtest.h>

using namespace Kitrestore::Testing;

namespace
{

int countProbes(DeviceHarness& harness)
{
    // Counts all 0x14 messages recorded since the harness was made, so the number keeps growing
    // from one series of probes to the next.
    return static_cast<int>(harness.sentToDevice(0x14).size());
}

void setFaults(DeviceHarness& harness, zephsim::ProbeAnswer probe)
{
    // Starts from a default Faults, so faults set earlier are replaced and not added to.
    zephsim::Faults faults;
    faults.probe = probe;
    harness.device->model().setFaults(faults);
}

/** Makes the device answer nothing, starts the engine and lets the poll start a probe. */
bool startProbingASilentDevice(DeviceHarness& harness)
{
    // Must be in place before the engine starts, or the first probe could still be answered.
    zephsim::Faults faults;
    faults.silentFromRequest = 1;
    harness.device->model().setFaults(faults);
    if (!harness.startEngine())
        return false;
    harness.processor->pollDevice();
    return harness.processor->isProbing();
}

} // namespace

TEST(ConnectionDetection, IdentifiesReadsSettingsAndAnnounces)
{
    DeviceHarness harness;
    auto& model = harness.device->model();
    model.setIdentity(true, 5, 7);
    // Four of the seven settings get a value. The 2 shows that a number is carried over and not
    // just on or off, and midiInterface, which is not among the four, must read as false.
    model.setGlobalSetting(0x01, 2);
    model.setGlobalSetting(0x08, 1);
    model.setGlobalSetting(0x0C, 1);
    model.setGlobalSetting(0x02, 1);

    ASSERT_TRUE(harness.startEngine());
    ASSERT_TRUE(harness.connect(5000));

    auto& processor = *harness.processor;
    EXPECT_TRUE(processor.isDeviceRunning());
    EXPECT_EQ(processor.getMirror().getCurrentPattern(), 5);
    EXPECT_EQ(processor.getMirror().getCurrentKit(), 7);
    EXPECT_TRUE(processor.isHearingNotifications());
    EXPECT_FALSE(processor.isBusy());
    EXPECT_TRUE(processor.getBusyText().isEmpty());
    EXPECT_TRUE(processor.getPanelFlags().connected.load());

    auto& settings = processor.getGlobalSettings();
    EXPECT_EQ(settings.knobBehaviour.load(), 2);
    EXPECT_TRUE(settings.sendProgramChange.load());
    EXPECT_TRUE(settings.midiSoftThru.load());
    EXPECT_FALSE(settings.midiInterface.load());
    EXPECT_EQ(settings.midiSync.load(), 1);

    // The reads went out in the documented order.
    std::vector<int> settingsRead;
    // The byte at index 8 of each 0x22 request is the number of the setting asked for. Comparing
    // the whole list also catches a read that is missing or sent twice.
    for (const auto& m : harness.sentToDevice(0x22))
        settingsRead.push_back(m[8]);
    EXPECT_EQ(settingsRead, (std::vector<int>{0x01, 0x05, 0x08, 0x06, 0x0B, 0x02, 0x0C}));
}

TEST(ConnectionDetection, SilentDeviceGets36ProbesThenAFreshProbeOnTheNextPoll)
{
    DeviceHarness harness;
    // The count is what matters here, not the pace: 36 probes 20 ms apart instead of a second apart.
    harness.processor->setProbePeriod(20);
    ASSERT_TRUE(startProbingASilentDevice(harness));
    ASSERT_TRUE(pumpUntil([&] { return !harness.processor->isProbing(); }, 45000));
    // The probe can give up while the device is still taking the last message, so the exact count
    // is read only when the device is idle.
    harness.device->waitUntilIdle();
    EXPECT_EQ(countProbes(harness), 36);
    EXPECT_FALSE(harness.processor->isDeviceIdentified());

    // Giving up is not final: one more poll begins a new series, whose first probe is number 37.
    harness.processor->pollDevice();
    EXPECT_TRUE(harness.processor->isProbing());
    EXPECT_TRUE(pumpUntil(
        [&]
        {
            harness.device->waitUntilIdle();
            return countProbes(harness) == 37;
        },
        5000));
}

TEST(ConnectionDetection, InvalidProbeRepliesAreIgnored)
{
    // Each kind of wrong reply gets its own harness, so no probe state carries over from one to
    // the next.
    for (auto probe :
         {zephsim::ProbeAnswer::badStatus, zephsim::ProbeAnswer::badMarker, zephsim::ProbeAnswer::noIdentity})
    {
        DeviceHarness harness;
        setFaults(harness, probe);
        ASSERT_TRUE(harness.startEngine());
        harness.processor->pollDevice();

        // Two probes answered wrongly: still probing.
        ASSERT_TRUE(pumpUntil([&] { return countProbes(harness) >= 2; }, 5000));
        // A second probe shows that the first reply was not accepted. Idling and pumping then give
        // the second reply time to arrive as well, before the state is checked.
        harness.device->waitUntilIdle();
        pumpFor(100);
        EXPECT_FALSE(harness.processor->isDeviceIdentified());
        EXPECT_TRUE(harness.processor->isProbing());
    }
}

TEST(ConnectionDetection, FiveByteIdentityIdentifiesButKeepsTheMirror)
{
    DeviceHarness harness;
    setFaults(harness, zephsim::ProbeAnswer::fiveByteIdentity);
    harness.device->model().setIdentity(true, 5, 7);
    ASSERT_TRUE(harness.startEngine());
    ASSERT_TRUE(harness.connect(5000));

    EXPECT_TRUE(harness.processor->isHearingNotifications());
    // The model holds kit 7 and pattern 5 and is set to running. The values of -1 and the stopped
    // state therefore show that nothing from the short identity was taken over, even though it was
    // enough to connect.
    EXPECT_EQ(harness.processor->getMirror().getCurrentKit(), -1);
    EXPECT_EQ(harness.processor->getMirror().getCurrentPattern(), -1);
    EXPECT_FALSE(harness.processor->isDeviceRunning());
}

TEST(ConnectionDetection, UnplugDuringProbingFailsTheProbeReplugAnnouncesAgain)
{
    DeviceHarness harness;
    ASSERT_TRUE(startProbingASilentDevice(harness));

    harness.device->unplug();
    harness.processor->pollDevice();
    // Left alone, a silent device would be probed 36 times a second apart. Ending within 1000 ms
    // can thus only come from the unplugging.
    EXPECT_TRUE(pumpUntil([&] { return !harness.processor->isProbing(); }, 1000));
    EXPECT_FALSE(harness.processor->isDeviceIdentified());
    EXPECT_FALSE(harness.processor->isInputOpen());

    // Clears the silence first, because the replugged device would otherwise leave the new probes
    // unanswered too.
    harness.device->model().setFaults({});
    harness.device->plugIn();
    ASSERT_TRUE(harness.connect(5000));
    EXPECT_TRUE(harness.processor->getPanelFlags().connected.load());
}

TEST(ConnectionDetection, FoundWaitsWhileTheSettingsAreRead)
{
    DeviceHarness harness;
    // Each of the seven settings reads is answered late, so the processor stays "GETTING CONFIG" for a while.
    harness.device->setCommandLatencyMs(0x22, 300);
    ASSERT_TRUE(harness.startEngine());
    auto& processor = *harness.processor;

    // The predicate polls on each pass, because opening the ports and starting the probe may take
    // more than one poll.
    ASSERT_TRUE(pumpUntil(
        [&]
        {
            processor.pollDevice();
            return processor.isDeviceIdentified();
        },
        10000));
    // Identified, but still reading the settings: every poll in that time leaves the device unannounced. (The read
    // ends on the exchange driver's thread, so only a poll with the read under way before and after it counts.)
    int pollsWhileBusy = 0;
    while (processor.isBusy())
    {
        EXPECT_EQ(processor.getBusyText(), "GETTING CONFIG");
        processor.pollDevice();
        if (processor.isBusy())
        {
            EXPECT_TRUE(processor.isAnnouncePending());
            EXPECT_FALSE(processor.getPanelFlags().connected.load());
            ++pollsWhileBusy;
        }
        // A predicate that is never true makes this a plain 20 ms of message handling between
        // polls.
        pumpUntil([] { return false; }, 20);
    }
    // Without this check the test would pass even if the loop had never seen a poll during the
    // read.
    EXPECT_GT(pollsWhileBusy, 0);

    // The first poll after the read announces it.
    processor.pollDevice();
    EXPECT_FALSE(processor.isAnnouncePending());
    EXPECT_TRUE(pumpUntil([&] { return processor.getPanelFlags().connected.load(); }, 5000));
}

TEST(ConnectionDetection, PortsAreFoundByTheNamesEachSystemGivesThem)
{
    DeviceHarness harness(false);
    // Letter case, a "MIDI 1" suffix and a "2- " prefix do not prevent a match. A bare number
    // after the name or a word before it makes it another device.
    const struct
    {
        const char* listed;
        bool matches;
    } cases[] = {
        {"zeph drum", true},    {"ZEPH Drum MIDI 1", true},
        {"2- ZEPH Drum", true}, {"ZEPH Drum - ZEPH Drum MIDI 1", true},
        {"ZEPH Drum 2", false}, {"My ZEPH Drum", false},
    };
    for (const auto& c : cases)
    {
        // Lives for one pass only. The names that must not match rely on this, since a port left
        // over from an earlier case would be found instead.
        zephsim::SimulatedZephDrum device(harness.backend, c.listed);
        EXPECT_EQ(harness.processor->findMidiDeviceIndex("ZEPH Drum", true) >= 0, c.matches) << c.listed;
        EXPECT_EQ(harness.processor->findMidiDeviceIndex("ZEPH Drum", false) >= 0, c.matches) << c.listed;
    }
}

TEST(ConnectionDetection, AnExactNameWinsOverTheAlsaSuffix)
{
    DeviceHarness harness(false);
    // Plugged in before the exact name, so a search that took the first acceptable port would
    // return this one.
    zephsim::SimulatedZephDrum suffixed(harness.backend, "ZEPH Drum MIDI 1");
    zephsim::SimulatedZephDrum exact(harness.backend, "ZEPH Drum");
    const auto index = harness.processor->findMidiDeviceIndex("ZEPH Drum", true);
    // Must stop the test on -1, because the index is used to look up the name next.
    ASSERT_GE(index, 0);
    EXPECT_EQ(harness.processor->getMidiInputNames()[index], "ZEPH Drum");
}

TEST(ConnectionDetection, FindsAndIdentifiesADeviceListedWithAlsasSuffix)
{
    DeviceHarness harness(true, "ZEPH Drum MIDI 1");
    ASSERT_TRUE(harness.startEngine());
    EXPECT_TRUE(harness.connect(10000));
}

TEST(ConnectionDetection, PortsHeldByAnotherProgramAreLoggedOnceAndOpenWhenFreed)
{
    // The log goes to the settings folder, under the home folder each test process has of its own.
    DeviceHarness harness;
    harness.backend.setHeldElsewhere("ZEPH Drum", true);
    ASSERT_TRUE(harness.startEngine());
    const auto log = harness.processor->settingsFolder().getChildFile("Kitrestore.log");
    for (int poll = 0; poll < 3; ++poll)
    {
        harness.processor->pollDevice();
        pumpUntil([] { return false; }, 50); // runs the opens the poll posted
    }
    EXPECT_FALSE(harness.processor->isInputOpen());
    EXPECT_FALSE(harness.processor->isOutputOpen());
    ASSERT_TRUE(log.existsAsFile());
    EXPECT_TRUE(log.loadFileAsString().contains(
        "The MIDI port \"ZEPH Drum\" is there but could not be opened; another program may be using it."));

    // Each port is told of once: a later failed try leaves the file as it was.
    const auto written = log.getLastModificationTime();
    // Moves the file's time back an hour, so that any further write would show clearly, even on a
    // file system with coarse time stamps.
    ASSERT_TRUE(log.setLastModificationTime(written - juce::RelativeTime::hours(1)));
    harness.processor->pollDevice();
    pumpUntil([] { return false; }, 50);
    EXPECT_EQ(log.getLastModificationTime(), written - juce::RelativeTime::hours(1));

    // The failed tries must not keep later polls from opening the ports once they are free.
    harness.backend.setHeldElsewhere("ZEPH Drum", false);
    EXPECT_TRUE(harness.connect(10000));
}
