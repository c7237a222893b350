#include "support/DeviceHarness.h"
#include "support/RoutingHarness.h"

#include <devicelink/SysExReceiver.h>
#include <protocol/AcknowledgedWrite.h>

#include <gtest/gtest.h>

using namespace Kitrestore::Testing;
using Quorvel::ZEPH::SysExReceiver;

namespace
{

/** Records every payload it is offered; stops listening on a payload starting with stopOn, if set. */
class Recorder final : public SysExReceiver
{
public:
    Recorder(Quorvel::ZEPH::ZEPHAudioProcessor& hub, std::vector<std::string>& log, std::string tag,
             int stopOnByte = -1)
        : SysExReceiver(hub)
        , calls(log)
        , name(std::move(tag))
        , stopOn(stopOnByte)
    {
        listen();
    }

    ~Recorder() override { stopListening(); }

    void sysExReceived(const juce::MemoryBlock& payload) override
    {
        calls.push_back(name + ":" +
                        juce::String::toHexString(payload.getData(), (int)payload.getSize()).toStdString());
        if (stopOn >= 0 && byteAt(payload, 0) == stopOn)
            stopListening();
    }

private:
    std::vector<std::string>& calls;
    std::string name;
    int stopOn;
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

TEST(SysExDispatch, AReceiverLeavingInsideTheWalkSkipsNobody)
{
    RoutingHarness harness;
    const int before = harness.processor->getNumSysExReceivers();
    std::vector<std::string> log;
    Recorder oldest(*harness.processor, log, "a");
    Recorder leaving(*harness.processor, log, "b", 0x00); // stops listening inside its own call
    Recorder newest(*harness.processor, log, "c");

    harness.processor->dispatchSysEx(deviceFrame({0x00, 0x11}));
    harness.processor->dispatchSysEx(deviceFrame({0x00, 0x11}));
    EXPECT_EQ(log, (std::vector<std::string>{"c:00 11", "b:00 11", "a:00 11", "c:00 11", "a:00 11"}));
    EXPECT_EQ(harness.processor->getNumSysExReceivers(), before + 2);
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

TEST(SysExDispatch, AnAnswerThatArrivedBeforeTheRequestWentOutIsNotItsAnswer)
{
    // A duplicate, or the late answer to an earlier request, can wait in the input when the next request is sent:
    // it looks exactly like that request's answer, but it came first.
    RoutingHarness harness;
    std::atomic<int> confirmed{0};
    harness.fromDevice(deviceFrame({0x00, 0x28})); // arrived, not yet drained
    using Quorvel::ZEPH::PatternBlockWrite;
    harness.processor->getExchangeDriver().submit<PatternBlockWrite>(
        std::make_unique<PatternBlockWrite>(12, juce::MemoryBlock(), 0x60, 7),
        [&](PatternBlockWrite& write) { confirmed += write.hasSucceeded() ? 1 : 0; });
    ASSERT_EQ(harness.takeSentSysEx(1).size(), 1u);
    harness.block(64);
    ASSERT_TRUE(harness.processor->waitUntilDispatched(5000));
    pumpFor(50);
    EXPECT_EQ(confirmed.load(), 0);
    EXPECT_FALSE(harness.processor->getExchangeDriver().isIdle());

    harness.deviceSends(deviceFrame({0x00, 0x28})); // the answer itself
    ASSERT_TRUE(harness.waitUntilIdle());
    EXPECT_EQ(confirmed.load(), 1);
}
