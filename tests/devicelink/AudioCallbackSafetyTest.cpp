/*
 * These tests press on the audio callback with queued device messages, racing time-outs, random
 * bytes and slow drivers, and check that it neither allocates nor waits and that the link goes on
 * working. Device input mostly takes the real route: it is delivered to a virtual port, the test
 * waits for the delivery, and then a block is run to pick it up. The race test instead hands
 * replies straight to the processor from a second thread. Where allocations are counted, messages
 * and buffers are built first, so that the count covers processBlock alone.
 */
#include "support/AllocationCounter.h"
#include "support/DeviceHarness.h"
#include "support/RoutingHarness.h"

#include <protocol/RequestSequence.h>
#include <protocol/SysExFrames.h>

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

using namespace Kitrestore::Testing;

TEST(AudioCallbackSafety, RoutingShortMessagesAllocatesNothing)
{
    RoutingHarness harness;
    harness.processor->deviceIdentified(juce::MemoryBlock("\x01\x02\x00\x03", 4));
    harness.processor->getGlobalSettings().midiSync = 1;

    juce::MidiBuffer controller;
    controller.ensureSize(1024);
    // Refilled before each block because processBlock takes the buffer by non-const reference and
    // may change what it holds. clear() keeps the storage reserved by ensureSize, so refilling
    // does not bring back a buffer that has to grow.
    auto fill = [&]
    {
        controller.clear();
        controller.addEvent(juce::MidiMessage::noteOn(1, 36, 1.0f), 0);
        controller.addEvent(juce::MidiMessage::controllerEvent(1, 20, 64), 1);
        controller.addEvent(juce::MidiMessage::pitchWheel(1, 9000), 2);
    };
    auto queueDeviceMessages = [&]
    {
        // Of all the messages here, only the start message queued below can set the running state.
        // The check at the end of the test therefore shows that queued device messages were really
        // handled, and that a zero count does not come from a callback that did nothing.
        harness.fromDevice(juce::MidiMessage::controllerEvent(10, 21, 100));
        harness.fromDevice(juce::MidiMessage::midiStart());
        harness.fromDevice(juce::MidiMessage::noteOn(10, 38, 0.5f));
    };

    // Warm up once so that lazily grown buffers have their final size.
    fill();
    queueDeviceMessages();
    harness.block(512, controller);

    for (int round = 0; round < 20; ++round)
    {
        fill();
        queueDeviceMessages();
        juce::AudioBuffer<float> audio(2, 512);
        {
            // The counter must be created after the audio buffer, whose constructor allocates.
            // count() is evaluated before the assertion does its own work, so memory used by the
            // test framework is not included.
            const ScopedAllocationCounter counter;
            harness.processor->processBlock(audio, controller);
            EXPECT_EQ(counter.count(), 0u) << "round " << round;
        }
    }
    EXPECT_TRUE(harness.processor->isDeviceRunning());
}

namespace
{

/** A modality exchange on a clock of a few milliseconds, so that answers and time-ups race. */
class RacingExchange final : public Quorvel::ZEPH::RequestSequence
{
public:
    explicit RacingExchange(int bound)
        : RequestSequence(bound)
    {
    }

    Quorvel::ZEPH::ExchangeStep start(juce::int64 nowMs) override
    {
        return begin(Quorvel::ZEPH::modalityMessage(Quorvel::ZEPH::Modality::upload), nowMs);
    }

    Quorvel::ZEPH::ExchangeStep answer(const juce::uint8* payload, size_t size, juce::uint64 arrival,
                                       juce::int64) override
    {
        // A frame that is not the answer to the modality request leaves the exchange waiting, so
        // it ends either here with success or by running out of time. The arrival stamp is passed
        // on because an answer counts only if it came after the request had gone out.
        return isReplyTo(payload, size, arrival, 0x11) ? succeed() : waitOn();
    }
};

} // namespace

// Submits 60 times 20, that is 1200 exchanges, while a second thread floods the processor with
// matching answers. Each exchange must report its end through its callback, whether the answer or
// the time-out wins.
TEST(AudioCallbackSafety, AnswersRacingTheTimeOutsEndEachExchangeOnce)
{
    RoutingHarness harness;
    // Atomic because the end callbacks need not run on the test's thread. submitted is touched by
    // this thread alone and can stay a plain int.
    std::atomic<int> ended{0};
    int submitted = 0;
    const auto reply = deviceFrame({0x00, 0x11});

    for (int round = 0; round < 60; ++round)
    {
        // The bound cycles through 1, 2 and 3 as i grows, so exchanges submitted together do not
        // all run out at the same moment.
        for (int i = 0; i < 20; ++i, ++submitted)
            harness.processor->getExchangeDriver().submit<RacingExchange>(std::make_unique<RacingExchange>(1 + (i % 3)),
                                                                          [&](RacingExchange&) { ++ended; });

        std::atomic<bool> stop{false};
        std::thread audio(
            [&]
            {
                // Dispatching without a pause puts an answer close to whatever moment a time-out
                // falls on. The loop ends only through stop, which has to be set before the join.
                while (!stop)
                    harness.processor->dispatchSysEx(reply);
            });
        pumpFor(3);
        stop = true;
        audio.join();
    }

    // Exchanges from the last rounds may still be queued when the loop ends. Comparing the counts
    // before the link is idle would miss their callbacks.
    ASSERT_TRUE(harness.waitUntilIdle(20000)) << ended.load() << " of " << submitted << " ended";
    EXPECT_EQ(ended.load(), submitted);
}

TEST(AudioCallbackSafety, RandomInputNeitherCrashesNorWedgesTheLink)
{
    RoutingHarness harness;
    harness.processor->deviceIdentified(juce::MemoryBlock("\x00\x01\x00\x01", 4));
    harness.processor->readGlobalSettings();
    // The fixed seed gives the same sequence of draws on each run, so a failing round can be
    // reproduced.
    juce::Random random(7);

    auto randomMessage = [&]() -> juce::MidiMessage
    {
        juce::MemoryBlock bytes;
        switch (random.nextInt(5))
        {
        case 0: // short channel or system message
        {
            // Covers 0x80 to 0xFF, so system bytes such as 0xF0 and 0xF7 turn up here as well as
            // channel messages.
            const juce::uint8 status = static_cast<juce::uint8>(0x80 + random.nextInt(0x80));
            const juce::uint8 data[] = {status, static_cast<juce::uint8>(random.nextInt(128)),
                                        static_cast<juce::uint8>(random.nextInt(128))};
            const auto length = juce::MidiMessage::getMessageLengthFromFirstByte(status);
            // The length follows the status byte: 0x90 gives 3, 0xC0 gives 2 and 0xF8 gives 1. The
            // limit keeps the constructor from reading beyond the three bytes of data.
            return juce::MidiMessage(data, juce::jlimit(1, 3, length));
        }
        case 1: // our header, random payload
        {
            const int n = random.nextInt(40);
            std::vector<int> payload;
            // The first value is one of six fixed command bytes, so that many frames get past the
            // header check and reach the handlers with a payload of 0 to 39 arbitrary values.
            payload.push_back(juce::Array<int>{0x00, 0x01, 0x27, 0x32, 0x34, 0x14}[random.nextInt(6)]);
            for (int i = 0; i < n; ++i)
                payload.push_back(random.nextInt(128));
            return deviceFrame(payload);
        }
        case 2: // oversized
        {
            juce::MemoryBlock body(static_cast<size_t>(20000 + random.nextInt(20000)), true);
            // The body is 20000 to 39999 zero bytes with a header written over its start. The
            // length 6 is given explicitly because the literal begins with a zero byte.
            body.copyFrom("\x00\x21\x1A\x02\x02\x34", 0, 6);
            return juce::MidiMessage::createSysExMessage(body.getData(), (int)body.getSize());
        }
        case 3: // truncated or foreign
        {
            const juce::uint8 frames[][6] = {{0xF0, 0x00, 0x21, 0x1A, 0xF7, 0}, {0xF0, 0x00, 0x21, 0x1B, 0x02, 0xF7}};
            const auto& frame = frames[random.nextInt(2)];
            // The first frame ends at index 4, so its length is 5 and the padding zero is left
            // out. The second has 0x02 there and uses all 6 bytes.
            return juce::MidiMessage(frame, frame[4] == 0xF7 ? 5 : 6);
        }
        default: // random bytes inside a SysEx frame
        {
            juce::MemoryBlock body(static_cast<size_t>(random.nextInt(30)) + 1);
            // Values stay below 128, since a larger one would be a status byte inside the SysEx
            // body.
            for (size_t i = 0; i < body.getSize(); ++i)
                body[i] = static_cast<char>(random.nextInt(128));
            return juce::MidiMessage::createSysExMessage(body.getData(), (int)body.getSize());
        }
        }
    };

    for (int round = 0; round < 300; ++round)
    {
        juce::MidiBuffer controller;
        // The random count is drawn once, in the initialiser, and gives 0 to 3 messages.
        for (int i = random.nextInt(4); --i >= 0;)
            controller.addEvent(randomMessage(), 0);
        for (int i = random.nextInt(4); --i >= 0;)
            harness.backend.deliverToInput("ZEPH Drum", randomMessage());
        harness.backend.waitUntilDelivered();
        harness.block(64 + random.nextInt(512), controller);
    }

    // The link still answers to well-formed traffic.
    harness.processor->getGlobalSettings().midiSync = 0;
    // 0x5A is 90, the tempo expected below. A link stuck on the random input would not take it
    // over.
    harness.deviceSends(deviceFrame({0x27, 0x00, 0x18, 0x00, 0x5A}));
    EXPECT_EQ(harness.processor->getTempo(), 90);
    pumpFor(20);
}

TEST(AudioCallbackSafety, ABurstOfRepliesAllocatesNothingInTheCallback)
{
    RoutingHarness harness;
    harness.processor->deviceIdentified(juce::MemoryBlock("\x00\x01\x00\x01", 4)); // notifications heard from now on
    harness.processor->readGlobalSettings();                                       // a request waiting for answers
    harness.processor->getGlobalSettings().midiSync = 0;

    juce::MemoryBlock kitData(200, true);
    std::vector<int> kitAnswer{0x00, 0x37, 0x00, 0x00};
    // The modulo keeps each value within the seven bits of a SysEx data byte: i = 127 gives 127, i
    // = 128 starts again at 0 and i = 199 gives 71.
    for (size_t i = 0; i < kitData.getSize(); ++i)
        kitAnswer.push_back(static_cast<int>(i % 128));
    const std::vector<juce::MidiMessage> burst{
        deviceFrame({0x00, 0x22, 0x00, 0x01, 0x00}),       // a global setting's value
        deviceFrame({0x00, 0x11}),                         // modality answers
        deviceFrame({0x00, 0x28}),                         // write answers
        deviceFrame({0x01, 0x28}),                         // a refusal
        deviceFrame({0x27, 0x00, 0x18, 0x00, 0x5A}),       // tempo 90
        deviceFrame({0x32, 0x05, 0x05}),                   // kit 5
        deviceFrame({0x34, 0x00, 0x02, 0x00, 0x00, 0x00}), // a pattern notice
        deviceFrame(kitAnswer),                            // a long read answer
        juce::MidiMessage::controllerEvent(10, 21, 100)};  // a short message among them

    for (int round = 0; round < 10; ++round)
    {
        // 20 copies of the 9 messages put 180 messages in front of a single block.
        for (int copies = 0; copies < 20; ++copies)
            for (const auto& message : burst)
                harness.backend.deliverToInput("ZEPH Drum", message);
        harness.backend.waitUntilDelivered();

        juce::AudioBuffer<float> audio(2, 512);
        juce::MidiBuffer none;
        {
            // No block is run beforehand to warm up, so even round 0 must find its storage ready.
            const ScopedAllocationCounter counter;
            harness.processor->processBlock(audio, none);
            EXPECT_EQ(counter.count(), 0u) << "round " << round;
        }
        // The SysEx messages are handled outside the callback. Waiting here empties the queue, so
        // each round starts with the same load.
        ASSERT_TRUE(harness.processor->waitUntilDispatched(5000));
    }
    // The burst was dispatched all the same.
    EXPECT_EQ(harness.processor->getTempo(), 90);
}

namespace
{

/** The virtual ports, with an input whose stop takes as long as a slow driver's. */
class SlowStopBackend final : public Quorvel::Platform::MidiPortBackend
{
public:
    SlowStopBackend(Quorvel::Platform::VirtualMidiPortBackend& ports, int stopMs)
        : inner(ports)
        , stopDelayMs(stopMs)
    {
    }

    juce::StringArray getInputNames() override { return inner.getInputNames(); }
    juce::StringArray getOutputNames() override { return inner.getOutputNames(); }
    std::unique_ptr<Quorvel::Platform::MidiOutputPort> openOutput(int index) override
    {
        return inner.openOutput(index);
    }
    std::unique_ptr<Quorvel::Platform::MidiInputPort> openInput(int index, juce::MidiInputCallback& callback) override
    {
        struct SlowInput final : Quorvel::Platform::MidiInputPort
        {
            std::unique_ptr<Quorvel::Platform::MidiInputPort> port;
            int delayMs = 0;
            juce::String getName() const override { return port->getName(); }
            void start() override { port->start(); }
            void stop() override
            {
                juce::Thread::sleep(delayMs);
                port->stop();
            }
        };
        auto port = inner.openInput(index, callback);
        // A failed open is passed on as null, so the caller sees the same result as with the
        // wrapped backend.
        if (port == nullptr)
            return nullptr;
        auto slow = std::make_unique<SlowInput>();
        slow->port = std::move(port);
        slow->delayMs = stopDelayMs;
        return slow;
    }

private:
    Quorvel::Platform::VirtualMidiPortBackend& inner;
    const int stopDelayMs;
};

} // namespace

TEST(AudioCallbackSafety, PortChangesAndWaitsForTheOutputNeverHoldTheCallbackUp)
{
    constexpr int slowMs = 300;
    Quorvel::Platform::VirtualMidiPortBackend ports;
    const auto slowMessage = deviceFrame({0x7F});
    ports.plugInput("ZEPH Drum");
    ports.plugOutput("ZEPH Drum",
                     [&](const juce::MidiMessage& message)
                     {
                         // Sizes are compared first, so memcmp only looks at messages as long as
                         // the marker frame. Everything else, such as clock, passes without delay.
                         if (message.isSysEx() && message.getRawDataSize() == slowMessage.getRawDataSize() &&
                             std::memcmp(message.getRawData(), slowMessage.getRawData(), 8) == 0)
                             juce::Thread::sleep(slowMs); // a driver slow to take one message
                     });
    SlowStopBackend backend(ports, slowMs);
    auto processor = std::make_unique<Quorvel::Products::ZEPH::ZEPHDrum>(backend);
    processor->prepareToPlay(48000.0, 64);
    processor->openOutputPort(0);
    processor->openInputPort(0);
    processor->getGlobalSettings().midiSync = 1;

    // The audio thread sends every block: a forwarded controller message, and clock while the device runs.
    std::atomic<bool> stop{false};
    std::atomic<double> longestMs{0.0};
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, 64);
            juce::MidiBuffer controller;
            controller.ensureSize(256);
            bool first = true;
            while (!stop)
            {
                controller.clear();
                controller.addEvent(
                    first ? juce::MidiMessage::midiStart() : juce::MidiMessage::controllerEvent(1, 20, 64), 0);
                first = false;
                const auto started = juce::Time::getMillisecondCounterHiRes();
                processor->processBlock(buffer, controller);
                const auto took = juce::Time::getMillisecondCounterHiRes() - started;
                // Only the audio thread writes longestMs, so a separate load and store cannot lose
                // a larger value.
                if (took > longestMs.load())
                    longestMs = took;
                juce::Thread::sleep(1);
            }
        });

    // The slow port operations start only once the audio thread has handled its start message, so
    // blocks are certain to be running alongside them.
    ASSERT_TRUE(pumpUntil([&] { return processor->isDeviceRunning(); }));
    processor->closeInputPort(); // its stop takes slowMs
    processor->openInputPort(0);
    processor->sendMidiMessage(slowMessage);
    EXPECT_TRUE(processor->waitUntilSent(5000)); // waits slowMs for the driver
    processor->openInputPort(0);                 // replaces the open input: one more slow stop

    stop = true;
    // The audio thread uses the processor, so it must have ended before the processor is
    // destroyed.
    audio.join();
    processor.reset();
    // Each slow operation lasts 300 ms. A block that waited for a whole one would far exceed 50
    // ms, while ordinary scheduling delays have room below it.
    EXPECT_LT(longestMs.load(), 50.0) << "an audio block waited for a port operation";
}
