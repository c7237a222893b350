/*
 * Drives a simulated device through virtual MIDI ports and checks which replies come back, when
 * they come and what the trace records. Host opens the ports by name, so the device has to be
 * created, and plugged in, before it. Replies arrive on another thread and gather in Host under a
 * lock, while the tests pump messages until count() reaches the number they wait for. Delays are
 * measured between time stamps in the trace, not on the test's own clock, and the lower bounds
 * allow 1 ms less than the configured time.
 */
#include "support/MessagePump.h"

#include <SimulatedZephDrum.h>
#include <VirtualPortWire.h>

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
        // The lookup needs the device to be listed at this moment: indexOf gives -1 for a name
        // that is not there.
        input = backend.openInput(backend.getInputNames().indexOf("ZEPH Drum"), *this);
        output = backend.openOutput(backend.getOutputNames().indexOf("ZEPH Drum"));
        if (input != nullptr)
            input->start();
    }

    // Runs on the thread that delivers the message, hence the lock shared with take() and count().
    // The bytes are copied because the message is only lent for the length of the call.
    void handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message) override
    {
        const std::lock_guard<std::mutex> guard(lock);
        received.emplace_back(message.getRawData(), message.getRawData() + message.getRawDataSize());
        // Or-ed in, so a single delivery on the message thread stays on record whatever follows.
        receivedOnMessageThread |= juce::MessageManager::getInstance()->isThisTheMessageThread();
    }

    // Needs the output port opened in the constructor.
    void send(const Bytes& bytes) { output->sendMessageNow(juce::MidiMessage(bytes.data(), (int)bytes.size())); }

    // Hands over what has arrived and leaves the list empty, so count() starts again from 0.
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

// The byte before F7 is the command, 0x14. Tests use the same number to delay or refuse this
// request.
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
    // The reply has one more byte, 00, ahead of the echoed command, which moves 0x14 from index 6
    // to index 7. replyTimes relies on that place.
    EXPECT_EQ(replies[0], (Bytes{0xF0, 0x00, 0x21, 0x1A, 0x02, 0x02, 0x00, 0x14, 0x02, 0x00, 0x01, 0x00, 0x01, 0xF7}));
    EXPECT_FALSE(host.receivedOnMessageThread);

    const auto entries = device.trace().entries();
    // One entry for the request and one for its reply, in that order.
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
    // Request to reply as the trace saw them: 150 ms configured, 149 accepted.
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
    // This host opened its ports before the unplugging, so the request goes out through a port it
    // still holds.
    host.send(probe);
    device.sendUnsolicited(ZephDrumModel::kitChangedNotice(3));
    // There is no event to wait for when nothing should arrive, so a fixed time has to pass before
    // the count means anything.
    Kitrestore::Testing::pumpFor(100);
    EXPECT_EQ(host.count(), 0u);

    device.plugIn();
    // Ports are opened afresh after plugging in, as a program would do once the names are listed
    // again.
    Host again(backend);
    device.sendUnsolicited(ZephDrumModel::tempoNotice(128));
    ASSERT_TRUE(Kitrestore::Testing::pumpUntil([&] { return again.count() == 1; }));
    // A tempo of 128 does not fit in one seven-bit data byte, so it ends the message as 01 00: 1 *
    // 128 + 0.
    EXPECT_EQ(again.take()[0], (Bytes{0xF0, 0x00, 0x21, 0x1A, 0x02, 0x02, 0x27, 0x00, 0x18, 0x01, 0x00, 0xF7}));
}

TEST(SimulatedZephDrum, SilentStretchLosesRepliesButKeepsWhatTheRequestsDid)
{
    Quorvel::Platform::VirtualMidiPortBackend backend;
    SimulatedZephDrum device(backend);
    Host host(backend);

    device.setSilent(true);
    host.send({0xF0, 0x00, 0x21, 0x1A, 0x02, 0x02, 0x11, 0x01, 0x0A, 0xF7}); // upload mode
    // The request is handled on the device's own thread. Without this wait the model could be read
    // before the modality has changed.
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
    // Keyed by command: requests with command 0x14 are refused with 0x7F.
    faults.refusedCommands[0x14] = 0x7F;
    device.model().setFaults(faults);
    Host host(backend);

    host.send(probe);
    ASSERT_TRUE(Kitrestore::Testing::pumpUntil([&] { return host.count() == 1; }));
    const auto dump = device.trace().dump();
    // The leading newline means the note has to follow another line, here the request that set it
    // off. The next search starts from there. The trace writes the command in hex, so 14 is 0x14.
    const auto note = dump.find("\n# ");
    ASSERT_NE(note, std::string::npos) << dump;
    EXPECT_NE(dump.find("refused by fault, command 14", note), std::string::npos) << dump;
    // A comment is no message: the messages each way stay the request and its refusal.
    EXPECT_EQ(device.trace().messages(Direction::toDevice).size(), 1u);
    EXPECT_EQ(device.trace().messages(Direction::fromDevice).size(), 1u);
    // The notes are handed over once; by now they have gone into the trace and none are left in
    // the model.
    EXPECT_TRUE(device.model().takeFaultNotes().empty());
}

namespace
{
// Command 0x11 with the value 0x0A, which modality() returns afterwards. The write tests below
// send it before their first blockWrite.
const Bytes uploadModality{0xF0, 0x00, 0x21, 0x1A, 0x02, 0x02, 0x11, 0x01, 0x0A, 0xF7};

/** A pattern block write into slot 1 (block 12, the first of a store). */
const Bytes blockWrite{0xF0, 0x00, 0x21, 0x1A, 0x02, 0x02, 0x28, 0x03, 0x01, 0x6C, 0x00, 0xF7};

/** The replies in the trace as "<command> at <ms>", the command echoed in each. */
std::vector<std::pair<int, double>> replyTimes(SimulatedZephDrum& device)
{
    // In a reply such as F0 00 21 1A 02 02 00 14 ... the command is at index 7, so shorter
    // messages are passed over. An unsolicited notice has its own command at index 6 and would be
    // listed under a wrong number, so use this where none are sent.
    std::vector<std::pair<int, double>> times;
    for (const auto& entry : device.trace().entries())
        if (entry.direction == Direction::fromDevice && entry.bytes.size() > 7)
            times.emplace_back(entry.bytes[7], entry.milliseconds);
    return times;
}
} // namespace

TEST(SimulatedZephDrum, WorksThroughRequestsOneAtATime)
{
    Quorvel::Platform::VirtualMidiPortBackend backend;
    SimulatedZephDrum device(backend);
    device.setWorkMs(100);
    Host host(backend);

    // Sent together, answered one after another: each waits for the work on the one before.
    for (int i = 0; i < 3; ++i)
        host.send(probe);
    ASSERT_TRUE(Kitrestore::Testing::pumpUntil([&] { return host.count() == 3; }));
    const auto times = replyTimes(device);
    ASSERT_EQ(times.size(), 3u);
    // Three probes with 100 ms of work each are answered at about 100, 200 and 300 ms at the
    // earliest. Work done side by side would bring the replies together and fail the next two
    // checks.
    EXPECT_GE(times[0].second, 99.0);
    EXPECT_GE(times[1].second - times[0].second, 99.0);
    EXPECT_GE(times[2].second - times[1].second, 99.0);
}

TEST(SimulatedZephDrum, AnswersAModalityRequestAheadOfAWriteStillWorkedOn)
{
    Quorvel::Platform::VirtualMidiPortBackend backend;
    SimulatedZephDrum device(backend);
    device.setWorkMs(300);
    device.setModalityAhead(true);
    Host host(backend);

    host.send(uploadModality);
    ASSERT_TRUE(Kitrestore::Testing::pumpUntil([&] { return host.count() == 1; }));
    // Clears the trace but not the host: the host goes on to 1 + 2 = 3 messages, while replyTimes
    // sees just the two replies that follow.
    device.trace().clear();
    host.send(blockWrite);
    host.send(uploadModality);
    ASSERT_TRUE(Kitrestore::Testing::pumpUntil([&] { return host.count() == 3; }));
    const auto times = replyTimes(device);
    ASSERT_EQ(times.size(), 2u);
    EXPECT_EQ(times[0].first, 0x11) << "the modality request sent after the write is answered first";
    EXPECT_EQ(times[1].first, 0x28);
    EXPECT_GE(times[1].second, 299.0);
}

TEST(SimulatedZephDrum, OneSlowWriteHoldsUpTheAnswersBehindIt)
{
    Quorvel::Platform::VirtualMidiPortBackend backend;
    SimulatedZephDrum device(backend);
    // Picks the second write to be slow, at 400 ms. The modality request does not count as a
    // write.
    device.setSlowWrite(2, 400);
    Host host(backend);

    host.send(uploadModality);
    for (int i = 0; i < 3; ++i)
        host.send(blockWrite);
    ASSERT_TRUE(Kitrestore::Testing::pumpUntil([&] { return host.count() == 4; }));
    // Index 0 is the modality reply, so the writes are at 1, 2 and 3.
    const auto times = replyTimes(device);
    ASSERT_EQ(times.size(), 4u);
    EXPECT_LT(times[1].second, 300.0) << "the first write takes no time";
    EXPECT_GE(times[2].second - times[1].second, 399.0) << "the second takes 400 ms";
    // The third write was sent along with the others and waited behind the slow one, so its answer
    // follows soon after.
    EXPECT_LT(times[3].second - times[2].second, 300.0) << "the third none again";
    EXPECT_NE(device.trace().dump().find("slot write worked on for 400 ms"), std::string::npos);
}
