/*
 * Checks how SysEx frames are built, stripped and matched to the requests waiting for them. A
 * recording subclass of the processor collects the payloads that pass the exchange driver, which
 * shows which frames get through and what is left of them. The last test uses the full routing
 * harness, because there the order of arrival, sending and draining decides whether a frame counts
 * as an answer.
 */
#include "support/DeviceHarness.h"
#include "support/RoutingHarness.h"

#include <platform/VirtualMidiPortBackend.h>
#include <protocol/AcknowledgedWrite.h>

#include <gtest/gtest.h>

using namespace Kitrestore::Testing;
namespace
{

/** A bare hub that records every payload it is handed past the exchange driver. */
class RecordingHub final : public Quorvel::ZEPH::ZEPHAudioProcessor
{
public:
    RecordingHub()
        : Quorvel::ZEPH::ZEPHAudioProcessor(backend)
    {
    }
    // Members are destroyed before the base class, so the link is shut down here, while payloads,
    // backend and the deviceNotified override still exist.
    ~RecordingHub() override { shutdownDeviceLink(); }

    void deviceNotified(const juce::MemoryBlock& payload) override
    {
        payloads.push_back(juce::String::toHexString(payload.getData(), (int)payload.getSize()).toStdString());
    }
    juce::AudioProcessorEditor* createEditorComponent() override { return nullptr; }
    juce::File settingsFolder() override { return {}; }

    std::vector<std::string> payloads;

private:
    Quorvel::Platform::VirtualMidiPortBackend backend;
};

} // namespace

TEST(SysExDispatch, FramesAreStrippedToTheirPayload)
{
    RecordingHub hub;
    hub.dispatchSysEx(deviceFrame({0x14}));
    hub.dispatchSysEx(deviceFrame({0x32, 0x05, 0x05}));
    EXPECT_EQ(hub.payloads, (std::vector<std::string>{"14", "32 05 05"}));
}

TEST(SysExDispatch, ForeignAndShortFramesAreDropped)
{
    RecordingHub hub;
    // The header and the end byte with nothing between them leave no payload to hand on.
    const juce::uint8 headerOnly[] = {0xF0, 0x00, 0x21, 0x1A, 0x02, 0x02, 0xF7};
    // Complete, but its fourth byte is 0x1B where the device's header has 0x1A.
    const juce::uint8 otherMaker[] = {0xF0, 0x00, 0x21, 0x1B, 0x02, 0x02, 0x14, 0xF7};
    hub.dispatchSysEx(juce::MidiMessage(headerOnly, sizeof(headerOnly)));
    hub.dispatchSysEx(juce::MidiMessage(otherMaker, sizeof(otherMaker)));
    hub.dispatchSysEx(juce::MidiMessage::noteOn(1, 2, 1.0f));
    EXPECT_TRUE(hub.payloads.empty());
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
    // Has to come before the submit: the frame must already be waiting in the input when the
    // request goes out.
    harness.fromDevice(deviceFrame({0x00, 0x28})); // arrived, not yet drained
    using Quorvel::ZEPH::PatternBlockWrite;
    harness.processor->getExchangeDriver().submit<PatternBlockWrite>(
        std::make_unique<PatternBlockWrite>(12, juce::MemoryBlock(), 0x60, 7),
        [&](PatternBlockWrite& write) { confirmed += write.hasSucceeded() ? 1 : 0; });
    ASSERT_EQ(harness.takeSentSysEx(1).size(), 1u);
    // Drains the early frame only now, after the request was sent, when a match by content alone
    // would accept it.
    harness.block(64);
    ASSERT_TRUE(harness.processor->waitUntilDispatched(5000));
    // Gives a wrongly triggered completion time to run before the count is checked.
    pumpFor(50);
    EXPECT_EQ(confirmed.load(), 0);
    EXPECT_FALSE(harness.processor->getExchangeDriver().isIdle());

    // The same bytes as before, but arriving after the request, so they complete the write and the
    // count goes to exactly 1.
    harness.deviceSends(deviceFrame({0x00, 0x28})); // the answer itself
    ASSERT_TRUE(harness.waitUntilIdle());
    EXPECT_EQ(confirmed.load(), 1);
}
