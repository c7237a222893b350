#include "support/MessagePump.h"

#include <SimulatedZephDrum.h>

#include <gtest/gtest.h>

using namespace zephsim;

namespace
{

/** Stands for the program's side of the two ports. */
class Host final : public juce::MidiInputCallback
{
public:
    explicit Host(Quorvel::Platform::VirtualMidiPortBackend& backend)
    {
        input = backend.openInput(backend.getInputNames().indexOf("ZEPH Drum"), *this);
        output = backend.openOutput(backend.getOutputNames().indexOf("ZEPH Drum"));
        if (input != nullptr)
            input->start();
    }

    void handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message) override
    {
        const std::lock_guard<std::mutex> guard(lock);
        received.emplace_back(message.getRawData(), message.getRawData() + message.getRawDataSize());
        receivedOnMessageThread |= juce::MessageManager::getInstance()->isThisTheMessageThread();
    }

    void send(const Bytes& bytes) { output->sendMessageNow(juce::MidiMessage(bytes.data(), (int)bytes.size())); }

    std::vector<Bytes> take()
    {
        const std::lock_guard<std::mutex> guard(lock);
        return std::exchange(received, {});
    }

    size_t count()
    {
        const std::lock_guard<std::mutex> guard(lock);
        return received.size();
    }

    std::unique_ptr<Quorvel::Platform::MidiInputPort> input;
    std::unique_ptr<Quorvel::Platform::MidiOutputPort> output;
    std::mutex lock;
    std::vector<Bytes> received;
    bool receivedOnMessageThread = false;
};

const Bytes probe{0xF0, 0x00, 0x21, 0x1A, 0x02, 0x02, 0x14, 0xF7};

} // namespace

TEST(SimulatedZephDrum, AnswersThroughTheVirtualPortsFromItsOwnThread)
{
    Quorvel::Platform::VirtualMidiPortBackend backend;
    SimulatedZephDrum device(backend);
    Host host(backend);

    host.send(probe);
    ASSERT_TRUE(Kitrestore::Testing::pumpUntil([&] { return host.count() == 1; }));
    const auto replies = host.take();
    EXPECT_EQ(replies[0], (Bytes{0xF0, 0x00, 0x21, 0x1A, 0x02, 0x02, 0x00, 0x14, 0x02, 0x00, 0x01, 0x00, 0x01, 0xF7}));
    EXPECT_FALSE(host.receivedOnMessageThread);

    const auto entries = device.trace().entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].direction, Direction::toDevice);
    EXPECT_LE(entries[0].milliseconds, entries[1].milliseconds);
    EXPECT_EQ(device.trace().dump().substr(0, 2), "->");
    EXPECT_NE(device.trace().dump().find("F0 00 21 1A 02 02 14 F7"), std::string::npos);
}

TEST(SimulatedZephDrum, DelaysRepliesByTheConfiguredLatency)
{
    Quorvel::Platform::VirtualMidiPortBackend backend;
    SimulatedZephDrum device(backend);
    device.setCommandLatencyMs(0x14, 150);
    Host host(backend);

    host.send(probe);
    ASSERT_TRUE(Kitrestore::Testing::pumpUntil([&] { return host.count() == 1; }));
    const auto entries = device.trace().entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_GE(entries[1].milliseconds - entries[0].milliseconds, 149.0);
}

TEST(SimulatedZephDrum, UnpluggedDeviceNeitherListsNorAnswers)
{
    Quorvel::Platform::VirtualMidiPortBackend backend;
    SimulatedZephDrum device(backend);
    Host host(backend);

    device.unplug();
    EXPECT_FALSE(backend.getInputNames().contains("ZEPH Drum"));
    EXPECT_FALSE(backend.getOutputNames().contains("ZEPH Drum"));
    host.send(probe);
    device.sendUnsolicited(ZephDrumModel::kitChangedNotice(3));
    Kitrestore::Testing::pumpFor(100);
    EXPECT_EQ(host.count(), 0u);

    device.plugIn();
    Host again(backend);
    device.sendUnsolicited(ZephDrumModel::tempoNotice(128));
    ASSERT_TRUE(Kitrestore::Testing::pumpUntil([&] { return again.count() == 1; }));
    EXPECT_EQ(again.take()[0], (Bytes{0xF0, 0x00, 0x21, 0x1A, 0x02, 0x02, 0x27, 0x00, 0x18, 0x01, 0x00, 0xF7}));
}

TEST(SimulatedZephDrum, SilentStretchLosesRepliesButKeepsWhatTheRequestsDid)
{
    Quorvel::Platform::VirtualMidiPortBackend backend;
    SimulatedZephDrum device(backend);
    Host host(backend);

    device.setSilent(true);
    host.send({0xF0, 0x00, 0x21, 0x1A, 0x02, 0x02, 0x11, 0x01, 0x0A, 0xF7}); // upload mode
    ASSERT_TRUE(device.waitUntilIdle());
    Kitrestore::Testing::pumpFor(50);
    EXPECT_EQ(host.count(), 0u);
    EXPECT_EQ(device.model().modality(), 0x0A);
    EXPECT_NE(device.trace().dump().find("# "), std::string::npos);

    device.setSilent(false);
    host.send(probe);
    ASSERT_TRUE(Kitrestore::Testing::pumpUntil([&] { return host.count() == 1; }));
}

TEST(SimulatedZephDrum, FaultsShownAreCommentLinesInTheTrace)
{
    Quorvel::Platform::VirtualMidiPortBackend backend;
    SimulatedZephDrum device(backend);
    Faults faults;
    faults.refusedCommands[0x14] = 0x7F;
    device.model().setFaults(faults);
    Host host(backend);

    host.send(probe);
    ASSERT_TRUE(Kitrestore::Testing::pumpUntil([&] { return host.count() == 1; }));
    const auto dump = device.trace().dump();
    const auto note = dump.find("\n# ");
    ASSERT_NE(note, std::string::npos) << dump;
    EXPECT_NE(dump.find("refused by fault, command 14", note), std::string::npos) << dump;
    // A comment is no message: the messages each way stay the request and its refusal.
    EXPECT_EQ(device.trace().messages(Direction::toDevice).size(), 1u);
    EXPECT_EQ(device.trace().messages(Direction::fromDevice).size(), 1u);
    EXPECT_TRUE(device.model().takeFaultNotes().empty());
}
