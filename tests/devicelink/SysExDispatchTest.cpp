#include "support/DeviceHarness.h"
#include "support/RoutingHarness.h"

#include <devicelink/SysExReceiver.h>
#include <protocol/PatternBlockWrite.h>

#include <gtest/gtest.h>

using namespace Kitrestore::Testing;
using Quorvel::ZEPH::SysExReceiver;

namespace
{

/** Records every payload it is offered; finishes on a payload starting with finishOn, if set. */
class Recorder final : public SysExReceiver
{
public:
    Recorder(Quorvel::ZEPH::ZEPHAudioProcessor& hub, std::vector<std::string>& log, std::string tag,
             int finishOnByte = -1)
        : SysExReceiver(hub, finishOnByte < 0 ? Lifetime::owned : Lifetime::request)
        , calls(log)
        , name(std::move(tag))
        , finishOn(finishOnByte)
    {
        listen();
    }

    void sysExReceived(const juce::MemoryBlock& payload) override
    {
        if (isDone())
            return;
        calls.push_back(name + ":" +
                        juce::String::toHexString(payload.getData(), (int)payload.getSize()).toStdString());
        if (finishOn >= 0 && byteAt(payload, 0) == finishOn)
            finish();
    }

private:
    std::vector<std::string>& calls;
    std::string name;
    int finishOn;
};

} // namespace

TEST(SysExDispatch, FramesAreStrippedAndOfferedToEveryReceiverNewestFirst)
{
    RoutingHarness harness;
    std::vector<std::string> log;
    Recorder first(*harness.processor, log, "a");
    Recorder second(*harness.processor, log, "b");

    harness.processor->dispatchSysEx(deviceFrame({0x14}));
    EXPECT_EQ(log, (std::vector<std::string>{"b:14", "a:14"}));
}

TEST(SysExDispatch, ForeignAndShortFramesAreDropped)
{
    RoutingHarness harness;
    std::vector<std::string> log;
    Recorder recorder(*harness.processor, log, "r");

    const juce::uint8 headerOnly[] = {0xF0, 0x00, 0x21, 0x1A, 0x02, 0x02, 0xF7};
    const juce::uint8 otherMaker[] = {0xF0, 0x00, 0x21, 0x1B, 0x02, 0x02, 0x14, 0xF7};
    harness.processor->dispatchSysEx(juce::MidiMessage(headerOnly, sizeof(headerOnly)));
    harness.processor->dispatchSysEx(juce::MidiMessage(otherMaker, sizeof(otherMaker)));
    harness.processor->dispatchSysEx(juce::MidiMessage::noteOn(1, 2, 1.0f));
    EXPECT_TRUE(log.empty());
}

TEST(SysExDispatch, AReceiverFinishingInsideTheWalkSkipsNobody)
{
    RoutingHarness harness;
    std::vector<std::string> log;
    Recorder oldest(*harness.processor, log, "a");
    new Recorder(*harness.processor, log, "b", 0x00); // finishes on the payload and deletes itself later
    Recorder newest(*harness.processor, log, "c");

    harness.processor->dispatchSysEx(deviceFrame({0x00, 0x11}));
    harness.processor->dispatchSysEx(deviceFrame({0x00, 0x11}));
    EXPECT_EQ(log, (std::vector<std::string>{"c:00 11", "b:00 11", "a:00 11", "c:00 11", "a:00 11"}));
    EXPECT_EQ(harness.processor->getNumSysExReceivers(), 2);
}

TEST(SysExDispatch, ListenerGetsItsNotificationWithoutTheCommandByte)
{
    RoutingHarness harness;
    std::vector<juce::MemoryBlock> received;
    Quorvel::ZEPH::SysExMessageListener listener(*harness.processor, 0x32,
                                                 [&](const juce::MemoryBlock& data) { received.push_back(data); });

    harness.processor->dispatchSysEx(deviceFrame({0x32, 0x05, 0x05}));
    harness.processor->dispatchSysEx(deviceFrame({0x00, 0x32, 0x05})); // a reply, not a notification
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], juce::MemoryBlock("\x05\x05", 2));
}

TEST(SysExDispatch, BuildSysExFramesCommandAndArguments)
{
    const auto message = Quorvel::ZEPH::buildSysEx(0x22, {0x00, 0x0C});
    const juce::uint8 expected[] = {0xF0, 0x00, 0x21, 0x1A, 0x02, 0x02, 0x22, 0x00, 0x0C, 0xF7};
    ASSERT_EQ(message.getRawDataSize(), (int)sizeof(expected));
    EXPECT_EQ(std::memcmp(message.getRawData(), expected, sizeof(expected)), 0);
}

TEST(SysExDispatch, FinishedRequestsAreDeletedOnTheMessageThread)
{
    RoutingHarness harness;
    std::vector<std::string> log;
    new Recorder(*harness.processor, log, "x", 0x00);
    harness.processor->dispatchSysEx(deviceFrame({0x00}));
    EXPECT_EQ(harness.processor->getNumSysExReceivers(), 0);
    // Leak detectors and the sanitizers report the object if the posted deletion never runs.
    pumpFor(20);
}

TEST(SysExDispatch, AnAnswerThatArrivedBeforeTheRequestWentOutIsNotItsAnswer)
{
    // A duplicate, or the late answer to an earlier request, can wait in the input when the next request is sent:
    // it looks exactly like that request's answer, but it came first.
    RoutingHarness harness;
    int confirmed = 0;
    harness.fromDevice(deviceFrame({0x00, 0x28})); // arrived, not yet drained
    Quorvel::ZEPH::startRequest<Quorvel::ZEPH::PatternBlockWrite>(
        *harness.processor, [&] { ++confirmed; }, 12, juce::MemoryBlock(), 0x60, 7);
    harness.block(64);
    EXPECT_EQ(confirmed, 0);
    EXPECT_EQ(harness.processor->getNumSysExReceivers(), 1);

    harness.deviceSends(deviceFrame({0x00, 0x28})); // the answer itself
    EXPECT_EQ(confirmed, 1);
}
