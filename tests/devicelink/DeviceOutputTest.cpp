#include "support/DeviceHarness.h"

#include <protocol/KitWrite.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <thread>

using namespace Kitrestore::Testing;

namespace
{
/** The drum machine's output as a slow driver: every send takes 30 ms and is recorded with its thread. */
struct SlowDriver
{
    std::mutex lock;
    std::vector<std::thread::id> threads;
    std::vector<juce::MidiMessage> taken;

    void take(const juce::MidiMessage& message)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        const std::lock_guard<std::mutex> guard(lock);
        threads.push_back(std::this_thread::get_id());
        taken.push_back(message);
    }
};
} // namespace

// Everything the audio callback sends (clock, forwarded controller MIDI) and the next message of an exchange whose
// reply came through it is only queued: the MIDI driver is called from the output's own thread.
TEST(DeviceOutput, NothingIsSentOnTheAudioThread)
{
    Quorvel::Platform::VirtualMidiPortBackend backend;
    SlowDriver driver;
    backend.plugInput("ZEPH Drum");
    backend.plugOutput("ZEPH Drum", [&driver](const juce::MidiMessage& message) { driver.take(message); });
    Quorvel::Products::ZEPH::ZEPHDrum processor(backend);
    processor.prepareToPlay(48000.0, 512);
    processor.openOutputPort(0);
    processor.openInputPort(0);
    processor.getGlobalSettings().midiSync = 1;

    processor.getExchangeDriver().submit(
        std::make_unique<Quorvel::ZEPH::KitWrite>(7, juce::String(), juce::MemoryBlock(74, true)));
    // Only an answer that arrives after the MIDI driver has taken the modality request counts.
    const auto taken = [&driver](int command)
    {
        const std::lock_guard<std::mutex> guard(driver.lock);
        return std::any_of(driver.taken.begin(), driver.taken.end(),
                           [command](const juce::MidiMessage& m)
                           { return m.isSysEx() && m.getSysExData()[5] == command; });
    };
    ASSERT_TRUE(pumpUntil([&] { return taken(0x11); }, 5000));
    // The modality answer arrives; the audio callback handles it and sends the kit.
    backend.deliverToInput("ZEPH Drum", deviceFrame({0x00, 0x11}));
    backend.waitUntilDelivered();

    std::thread::id audioThread;
    std::thread audio(
        [&]
        {
            audioThread = std::this_thread::get_id();
            juce::MidiBuffer controller;
            controller.addEvent(juce::MidiMessage::midiStart(), 0);
            controller.addEvent(juce::MidiMessage::noteOn(1, 36, 1.0f), 1);
            for (int block = 0; block < 20; ++block)
            {
                juce::AudioBuffer<float> buffer(2, 512);
                processor.processBlock(buffer, controller);
                controller.clear();
            }
        });
    audio.join();
    // The answer reaches the exchange driver through the SysEx inbox's thread; the driver queues the kit.
    ASSERT_TRUE(processor.waitUntilDispatched(5000));
    ASSERT_TRUE(pumpUntil([&] { return taken(0x28); }, 20000));
    ASSERT_TRUE(processor.waitUntilSent(20000));

    const std::lock_guard<std::mutex> guard(driver.lock);
    const auto has = [&](auto predicate)
    {
        return std::any_of(driver.taken.begin(), driver.taken.end(), predicate);
    };
    EXPECT_TRUE(has([](const juce::MidiMessage& m) { return m.isMidiClock(); }));
    EXPECT_TRUE(has([](const juce::MidiMessage& m) { return m.isNoteOn(); }));
    EXPECT_TRUE(has([](const juce::MidiMessage& m) { return m.isSysEx() && m.getSysExData()[5] == 0x28; }));
    for (const auto& thread : driver.threads)
        EXPECT_NE(thread, audioThread);
}
