#pragma once

#include "MessagePump.h"

#include <devicelink/ZEPHDrum.h>
#include <platform/VirtualMidiPortBackend.h>

#include <mutex>

namespace Kitrestore::Testing
{

/**
    A drum processor whose audio callback the test drives by hand: the device's ports are virtual, what the
    processor sends is recorded, and what the "device" sends is queued for the next drained block.
*/
class RoutingHarness
{
public:
    RoutingHarness()
    {
        recorded.reserve(4096); // the recording side must not allocate inside the audio callback under test
        backend.plugInput("ZEPH Drum");
        backend.plugOutput("ZEPH Drum",
                           [this](const juce::MidiMessage& message)
                           {
                               const std::lock_guard<std::mutex> guard(lock);
                               if (!message.isSysEx())
                                   recorded.push_back(message);
                               else
                                   recordedSysEx.push_back(message);
                           });
        processor = std::make_unique<Quorvel::Products::ZEPH::ZEPHDrum>(backend);
        processor->prepareToPlay(48000.0, 512);
        processor->openOutputPort(0);
        processor->openInputPort(0);
    }

    // The processor goes first: its output's thread may still be handing a message to the recorder.
    ~RoutingHarness() { processor.reset(); }

    /** Runs one audio block of numSamples with the given controller MIDI. */
    void block(int numSamples, juce::MidiBuffer controllerMidi = {})
    {
        juce::AudioBuffer<float> audio(2, numSamples);
        audio.clear();
        processor->processBlock(audio, controllerMidi);
    }

    /** Queues a message from the device and waits until it has reached the processor's collector. */
    void fromDevice(const juce::MidiMessage& message)
    {
        backend.deliverToInput("ZEPH Drum", message);
        backend.waitUntilDelivered();
    }

    /** Queues bytes from the device, runs a block that drains them and waits until their SysEx, if any, has
        been dispatched. */
    void deviceSends(const juce::MidiMessage& message)
    {
        fromDevice(message);
        block(64);
        processor->waitUntilDispatched(5000);
    }

    /** What the processor sent so far (its output's own thread sends it, so this waits for that first). */
    std::vector<juce::MidiMessage> takeSent()
    {
        processor->waitUntilSent(5000);
        const std::lock_guard<std::mutex> guard(lock);
        return std::exchange(recorded, {});
    }

    /** The SysEx the processor sent so far, once at least atLeast messages have been (or 5 s have passed): the
        exchange driver sends from its own thread, as the answers reach it. */
    std::vector<juce::MidiMessage> takeSentSysEx(size_t atLeast = 0)
    {
        pumpUntil(
            [&]
            {
                const std::lock_guard<std::mutex> guard(lock);
                return recordedSysEx.size() >= atLeast;
            },
            5000);
        processor->waitUntilSent(5000);
        const std::lock_guard<std::mutex> guard(lock);
        return std::exchange(recordedSysEx, {});
    }

    /** Waits until no exchange is queued or under way; true if that came within the time-out. */
    bool waitUntilIdle(int timeoutMs = 5000)
    {
        return pumpUntil([&] { return processor->getExchangeDriver().isIdle(); }, timeoutMs);
    }

    Quorvel::Platform::VirtualMidiPortBackend backend;
    std::unique_ptr<Quorvel::Products::ZEPH::ZEPHDrum> processor;

private:
    std::mutex lock;
    std::vector<juce::MidiMessage> recorded;
    std::vector<juce::MidiMessage> recordedSysEx;
};

} // namespace Kitrestore::Testing
