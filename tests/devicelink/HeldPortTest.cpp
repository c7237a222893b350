#include "support/DeviceHarness.h"
#include <devicelink/Timeouts.h>

#include <platform/HeldPortBackoff.h>
#include <protocol/Timeouts.h>

#include <gtest/gtest.h>

using namespace Kitrestore::Testing;
using Quorvel::Platform::HeldPortBackoff;
namespace Timeouts = Quorvel::ZEPH::Timeouts;

TEST(HeldPortBackoff, TriesAfterOneTwoFourEightThenEveryTenSecondsAndAtOnceWhenTheListChanges)
{
    HeldPortBackoff backoff{Quorvel::ZEPH::LinkTimeouts::heldPortFirstRetryMs,
                            Quorvel::ZEPH::LinkTimeouts::heldPortLongestRetryMs};
    EXPECT_TRUE(backoff.shouldTry(0));
    EXPECT_TRUE(backoff.failed(0)); // held from now: the moment to say so
    EXPECT_TRUE(backoff.isHeld());

    // {time of the try that fails, the delay until the next}
    const std::pair<juce::uint32, juce::uint32> steps[] = {{0, 1000},    {1000, 2000},   {3000, 4000},
                                                           {7000, 8000}, {15000, 10000}, {25000, 10000}};
    for (const auto& [at, delay] : steps)
    {
        if (at != 0)
            EXPECT_FALSE(backoff.failed(at)) << at; // still held: said once only
        EXPECT_FALSE(backoff.shouldTry(at + delay - 1)) << at;
        EXPECT_TRUE(backoff.shouldTry(at + delay)) << at;
    }

    backoff.portListChanged();
    EXPECT_TRUE(backoff.shouldTry(25001));
    EXPECT_FALSE(backoff.failed(25001));
    EXPECT_FALSE(backoff.shouldTry(25002)); // the back-off goes on after the one try

    EXPECT_TRUE(backoff.ended()); // opened: the moment to say it is free
    EXPECT_FALSE(backoff.isHeld());
    EXPECT_FALSE(backoff.ended());
    EXPECT_TRUE(backoff.shouldTry(25003));
}

namespace
{
/** Ports as Windows' MIDI layer opens them: a held port takes 400 ms on the caller's thread, then fails. */
class SlowWhenHeld final : public Quorvel::Platform::MidiPortBackend
{
public:
    explicit SlowWhenHeld(Quorvel::Platform::VirtualMidiPortBackend& p)
        : ports(p)
    {
    }

    juce::StringArray getInputNames() override { return ports.getInputNames(); }
    juce::StringArray getOutputNames() override { return ports.getOutputNames(); }

    std::unique_ptr<Quorvel::Platform::MidiInputPort> openInput(int index, juce::MidiInputCallback& callback) override
    {
        ++inputOpens;
        stallIfHeld(ports.getInputNames()[index]);
        return ports.openInput(index, callback);
    }

    std::unique_ptr<Quorvel::Platform::MidiOutputPort> openOutput(int index) override
    {
        ++outputOpens;
        stallIfHeld(ports.getOutputNames()[index]);
        return ports.openOutput(index);
    }

    std::atomic<int> inputOpens{0}, outputOpens{0};

private:
    void stallIfHeld(const juce::String& name)
    {
        if (ports.isHeldElsewhere(name))
            juce::Thread::sleep(400);
    }

    Quorvel::Platform::VirtualMidiPortBackend& ports;
};
} // namespace

TEST(HeldPort, AHeldPortIsTriedOncePerBackOffStepNotAtEveryPoll)
{
    Quorvel::Platform::VirtualMidiPortBackend virtualPorts;
    zephsim::SimulatedZephDrum device(virtualPorts);
    SlowWhenHeld backend(virtualPorts);
    Quorvel::Products::ZEPH::ZEPHDrum processor(backend);
    processor.prepareToPlay(48000.0, 512);
    virtualPorts.setHeldElsewhere("ZEPH Drum", true);

    // Polls as the once-a-second timer makes them, only closer together: 30 of them over at least 3 s.
    for (int poll = 0; poll < 30; ++poll)
    {
        processor.pollDevice();
        EXPECT_TRUE(processor.isDevicePortHeld());
        juce::Thread::sleep(100);
    }
    // Tries at 0, after 1 s and after 2 s more: three steps (one more if the machine was slow), not thirty.
    EXPECT_GE(backend.outputOpens.load(), 2);
    EXPECT_LE(backend.outputOpens.load(), 4);
    EXPECT_LE(backend.inputOpens.load(), 4);

    const auto log = processor.settingsFolder().getChildFile("Kitrestore.log");
    auto entries = [&log](const char* heading)
    {
        int count = 0;
        for (const auto& line : juce::StringArray::fromLines(log.loadFileAsString()))
            count += line.contains(heading) ? 1 : 0;
        return count;
    };
    EXPECT_EQ(entries("port unavailable"), 1) << "the input and output of one name are one port to the log";

    // Free again: the next step opens it; the log says so once for each port.
    virtualPorts.setHeldElsewhere("ZEPH Drum", false);
    EXPECT_TRUE(pumpUntil(
        [&]
        {
            processor.pollDevice();
            return processor.isInputOpen() && processor.isOutputOpen();
        },
        30000));
    EXPECT_FALSE(processor.isDevicePortHeld());
    EXPECT_EQ(entries("port free"), 1);
    EXPECT_EQ(entries("port unavailable"), 1);
}
