// The simulated device's own tests: byte-exact against the protocol's examples, using only its own framing.

#include <ZephDrumModel.h>

#include <gtest/gtest.h>

#include <random>

using namespace zephsim;

namespace
{

// Wraps a payload in the six header bytes and the closing 0xF7, hence the 7 extra bytes reserved:
// the one-byte probe {0x14} becomes an 8-byte message.
Bytes frame(const Bytes& payload)
{
    // Byte by byte: GCC 12 warns, wrongly, about the block copies of an insert once it is inlined and optimised.
    Bytes message{0xF0, 0x00, 0x21, 0x1A, 0x02, 0x02};
    message.reserve(payload.size() + 7);
    for (const auto byte : payload)
        message.push_back(byte);
    message.push_back(0xF7);
    return message;
}

/** Sends one request and returns the payloads of the replies. */
std::vector<Bytes> ask(ZephDrumModel& device, const Bytes& payload)
{
    std::vector<Bytes> payloads;
    // Cuts off the six header bytes and the final 0xF7 without checking them. A reply must
    // therefore have at least 7 bytes; tests that expect shorter MIDI messages back call handle
    // directly.
    for (const auto& reply : device.handle(frame(payload)))
        payloads.emplace_back(reply.begin() + 6, reply.end() - 1);
    return payloads;
}

Bytes askOne(ZephDrumModel& device, const Bytes& payload)
{
    const auto replies = ask(device, payload);
    // Silence and several replies both become {0xEE}, which matches no reply expected in these
    // tests, so the caller's comparison fails instead of reading a missing element.
    return replies.size() == 1 ? replies.front() : Bytes{0xEE};
}

// The first argument is taken by value, so a braced header can be passed and extended in place.
Bytes concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST(ZephDrumModel, AnswersTheProbeWithItsIdentity)
{
    ZephDrumModel device;
    device.setIdentity(true, 5, 7);
    // After the status 0x00 and the repeated command 0x14, the values true, 5 and 7 come back as
    // 0x01, 0x05 and 0x07.
    EXPECT_EQ(askOne(device, {0x14}), (Bytes{0x00, 0x14, 0x02, 0x01, 0x05, 0x00, 0x07}));
}

TEST(ZephDrumModel, ProbeFaults)
{
    // Each row departs from a good answer in one place: status 0x01 for 0x00, marker 0x03 for
    // 0x02, nothing after the marker, or five bytes after it where four belong.
    const std::pair<ProbeAnswer, Bytes> cases[] = {
        {ProbeAnswer::badStatus, {0x01, 0x14, 0x02, 0x00, 0x01, 0x00, 0x01}},
        {ProbeAnswer::badMarker, {0x00, 0x14, 0x03, 0x00, 0x01, 0x00, 0x01}},
        {ProbeAnswer::noIdentity, {0x00, 0x14, 0x02}},
        {ProbeAnswer::fiveByteIdentity, {0x00, 0x14, 0x02, 0x00, 0x01, 0x00, 0x01, 0x00}},
    };
    for (const auto& [answer, expected] : cases)
    {
        ZephDrumModel device;
        Faults faults;
        faults.probe = answer;
        device.setFaults(faults);
        EXPECT_EQ(askOne(device, {0x14}), expected);
    }
}

TEST(ZephDrumModel, StoresAKitOnlyAfterTheUploadModality)
{
    ZephDrumModel device;
    const auto kit = ZephDrumModel::defaultKit(33);
    const auto write = concat({0x28, 0x00, 0x07, 0x00}, kit);

    // The very same write is sent before and after the modality request, so the modality alone
    // accounts for the change from status 0x02 to 0x00.
    EXPECT_EQ(askOne(device, write), (Bytes{0x02, 0x28}));
    EXPECT_EQ(askOne(device, {0x11, 0x01, 0x0A}), (Bytes{0x00, 0x11}));
    EXPECT_EQ(askOne(device, write), (Bytes{0x00, 0x28}));
    EXPECT_EQ(device.kitSlot(7), kit);
}

TEST(ZephDrumModel, StoresAKitName)
{
    ZephDrumModel device;
    ask(device, {0x11, 0x01, 0x0A});
    ask(device, concat({0x28, 0x00, 0x07, 0x00}, ZephDrumModel::defaultKit()));
    // After kind 0x01, slot 7 and a zero come the characters of "Kit", 0x0D 0x0A and "A". The line
    // break travels as CR LF and must come back unchanged in the read below.
    EXPECT_EQ(askOne(device, {0x28, 0x01, 0x07, 0x00, 0x4B, 0x69, 0x74, 0x0D, 0x0A, 0x41}), (Bytes{0x00, 0x28}));
    EXPECT_EQ(device.kitName(7), "Kit\r\nA");
    EXPECT_EQ(askOne(device, {0x29, 0x01, 0x07, 0x00}),
              (Bytes{0x00, 0x29, 0x01, 0x07, 0x00, 0x4B, 0x69, 0x74, 0x0D, 0x0A, 0x41}));
}

TEST(ZephDrumModel, StoresAPatternBlockByBlockHighestFirst)
{
    ZephDrumModel device;
    ask(device, {0x11, 0x01, 0x0A});

    Pattern written;
    for (int block = 12; block >= 0; --block)
    {
        written[static_cast<size_t>(block)] = block == 0 ? Bytes{0x20, 0x3C} : Bytes{0x01, 0x01, 0x00, 0x7F, 0x00};
        // The first block sent carries 0x60 and the others 0x40, combined with the block number:
        // block 12 goes out as 0x6C, block 11 as 0x4B and block 0 as 0x40.
        const int flags = block == 12 ? 0x60 : 0x40;
        const auto reply = askOne(device, concat({0x28, 0x03, 0x09, static_cast<std::uint8_t>(flags | block)},
                                                 written[static_cast<size_t>(block)]));
        EXPECT_EQ(reply, (Bytes{0x00, 0x28})) << "block " << block;

        // The slot changes only once block 0 has arrived.
        if (block > 0)
        {
            // 0x10 0x32 is what the slot's block 0 held before the upload. It differs from the
            // 0x20 0x3C sent last, so storing too early would be noticed.
            EXPECT_EQ(device.patternSlot(9)[0], (Bytes{0x10, 0x32}));
        }
    }
    EXPECT_EQ(device.patternSlot(9), written);
}

TEST(ZephDrumModel, EmptyTrackPlaceholderIsStoredAsNoData)
{
    ZephDrumModel device;
    ask(device, {0x11, 0x01, 0x0A});
    // 0x6C starts the pattern with block 12, and its four zero bytes stand for an empty track.
    // Block 0 follows at once and completes the pattern, so the blocks in between may be left out.
    EXPECT_EQ(askOne(device, {0x28, 0x03, 0x07, 0x6C, 0x00, 0x00, 0x00, 0x00}), (Bytes{0x00, 0x28}));
    EXPECT_EQ(askOne(device, {0x28, 0x03, 0x07, 0x40, 0x0C, 0x3C}), (Bytes{0x00, 0x28}));
    EXPECT_TRUE(device.patternSlot(7)[12].empty());
    EXPECT_EQ(device.patternSlot(7)[0], (Bytes{0x0C, 0x3C}));
}

TEST(ZephDrumModel, ContinuationWithoutAStartIsRefused)
{
    ZephDrumModel device;
    ask(device, {0x11, 0x01, 0x0A});
    // 0x4B is block 11 with the continuation flag 0x40. No 0x6C came before it, so there is no
    // upload to continue and the status is 0x03.
    EXPECT_EQ(askOne(device, {0x28, 0x03, 0x07, 0x4B, 0x00}), (Bytes{0x03, 0x28}));
}

TEST(ZephDrumModel, ReadsThePatternWithPresenceBytes)
{
    ZephDrumModel device;
    auto pattern = ZephDrumModel::emptyPattern(16, 55);
    pattern[1] = {0x01, 0x01, 0x00, 0x7F, 0x00, 0x00, 0x00}; // Tom 1
    pattern[7] = {0x0D, 0x11, 0x22, 0x00, 0x00, 0x7F, 0x7F}; // Kick 1
    // A single zero byte still counts as data when set directly, so block 12 is reported as
    // present below.
    pattern[12] = {0x00};                                    // Clap
    device.setEditPattern(pattern);

    // The two presence bytes hold seven bits each, high part first, with one bit per block number.
    // Blocks 1, 7 and 12 give 2 + 128 + 4096 = 4226, which is 0x21 * 128 + 0x02. Block 0's own
    // data, 16 and 55, follows as 0x10 0x37.
    EXPECT_EQ(askOne(device, {0x37, 0x03, 0x00}), (Bytes{0x00, 0x37, 0x03, 0x00, 0x21, 0x02, 0x10, 0x37}));
    EXPECT_EQ(askOne(device, {0x37, 0x03, 0x07}), concat({0x00, 0x37, 0x03, 0x07, 0x00, 0x00}, pattern[7]));
    // An empty block is no error: the answer has status 0x00 and ends after the two bytes that
    // carry presence only for block 0.
    EXPECT_EQ(askOne(device, {0x37, 0x03, 0x02}), (Bytes{0x00, 0x37, 0x03, 0x02, 0x00, 0x00}));
}

TEST(ZephDrumModel, LoadsPatternBlocksIntoTheEditBuffer)
{
    ZephDrumModel device;
    const Bytes block(20, 0x05);
    // Loading marks the block with 0x10, so 0x14 is block 4. No modality request is sent first,
    // unlike the tests that store to a slot.
    EXPECT_EQ(askOne(device, concat({0x36, 0x03, 0x14}, block)), (Bytes{0x00, 0x36}));
    EXPECT_EQ(device.editPattern()[4], block);
    EXPECT_EQ(askOne(device, {0x36, 0x03, 0x44, 0x01}), (Bytes{0x01, 0x36})); // store flags, not load flags
}

TEST(ZephDrumModel, ReadsAndWritesTheSong)
{
    ZephDrumModel device;
    EXPECT_EQ(askOne(device, {0x36, 0x04, 0x00, 0x03, 0x05, 0x04, 0x00, 0x02}), (Bytes{0x00, 0x36}));
    EXPECT_EQ(askOne(device, {0x37, 0x04, 0x00}), (Bytes{0x00, 0x37, 0x04, 0x00, 0x03, 0x05, 0x04, 0x00, 0x02}));
    // A record shorter than its count says is refused and leaves the song alone.
    EXPECT_EQ(askOne(device, {0x36, 0x04, 0x00, 0x09, 0x01, 0x01}), (Bytes{0x01, 0x36}));
    // Compared with the record written first, so a refused write that had already replaced part of
    // it would fail here.
    EXPECT_EQ(device.song().record, (Bytes{0x03, 0x05, 0x04, 0x00, 0x02}));
}

TEST(ZephDrumModel, ReadsTheEditBufferKitAndSelectsKitsSilently)
{
    ZephDrumModel device;
    device.setKitSlot(4, ZephDrumModel::defaultKit(77));
    // Selecting a kit gets no reply at all, so the effect is checked through the current kit and a
    // read of the edit buffer.
    EXPECT_TRUE(ask(device, {0x33, 0x04}).empty());
    EXPECT_EQ(device.currentKit(), 4);
    EXPECT_EQ(askOne(device, {0x37, 0x00, 0x00}), concat({0x00, 0x37, 0x00, 0x00}, ZephDrumModel::defaultKit(77)));
}

TEST(ZephDrumModel, EachSlotHoldsAKitOfItsOwnAndReadsOfTheKitPlayedCanFail)
{
    ZephDrumModel device;
    // Slots must differ from the start, or a read could not show which kit is being played.
    EXPECT_NE(device.kitSlot(1), device.kitSlot(2));
    Faults faults;
    // The counters run down one after the other: reads 1 and 2 get silence, read 3 is refused and
    // read 4 succeeds. The order in which they are set here plays no part.
    faults.kitReadsRefused = 1;
    faults.kitReadsUnanswered = 2;
    device.setFaults(faults);
    const Bytes read{0x37, 0x00, 0x00};
    EXPECT_TRUE(ask(device, read).empty()) << "unanswered first";
    EXPECT_TRUE(ask(device, read).empty());
    // This refusal repeats the kind and the zero after it, so it is four bytes long, not the two
    // of a refused write.
    EXPECT_EQ(askOne(device, read), (Bytes{0x01, 0x37, 0x00, 0x00})) << "then refused";
    EXPECT_EQ(askOne(device, read), concat({0x00, 0x37, 0x00, 0x00}, device.kitSlot(1)))
        << "then answered, with kit 1 played";
}

TEST(ZephDrumModel, GlobalSettingsReadAndWrite)
{
    ZephDrumModel device;
    device.setGlobalSetting(0x0C, 2);
    EXPECT_EQ(askOne(device, {0x22, 0x00, 0x0C}), (Bytes{0x00, 0x22, 0x00, 0x0C, 0x02}));

    EXPECT_EQ(askOne(device, {0x21, 0x00, 0x08, 0x01}), (Bytes{0x00, 0x21}));
    EXPECT_EQ(device.globalSetting(0x08), 1);
    // With 0x20 in the second byte the value takes two 7-bit bytes, high part first: 0x01 0x48 is
    // 1 * 128 + 72 = 200.
    EXPECT_EQ(askOne(device, {0x21, 0x20, 0x0C, 0x01, 0x48}), (Bytes{0x00, 0x21}));
    EXPECT_EQ(device.globalSetting(0x0C), 200);

    Faults faults;
    faults.knobBehaviourNotReported = true;
    device.setFaults(faults);
    // The answer keeps status 0x00 and names the setting but ends where the value would stand, so
    // a reader has to check the length.
    EXPECT_EQ(askOne(device, {0x22, 0x00, 0x01}), (Bytes{0x00, 0x22, 0x00, 0x01}));
}

TEST(ZephDrumModel, RefusesMalformedAndUnknownRequests)
{
    ZephDrumModel device;
    const std::vector<Bytes> refused = {
        {0x11, 0x02, 0x0A},       // modality without 01
        {0x22, 0x00, 0x7E},       // unknown setting
        {0x21, 0x00, 0x08},       // write without a value
        {0x28, 0x00, 0x00, 0x00}, // slot 0
        {0x28, 0x09, 0x01, 0x00}, // unknown data kind
        {0x29, 0x03, 0x01, 0x00}, // unknown name kind
        {0x37, 0x03, 0x0D},       // block 13
        {0x37, 0x05, 0x00},       // unknown state
        {0x5A},                   // unknown command
    };
    for (const auto& request : refused)
    {
        const auto reply = askOne(device, request);
        // Must stop the test, since both bytes are indexed next. A request without an answer ends
        // here too, as {0xEE} is only one byte long.
        ASSERT_EQ(reply.size(), 2u);
        // The status differs with the reason for the refusal, so any value but 0x00 will do.
        EXPECT_NE(reply[0], 0x00);
        EXPECT_EQ(reply[1], request[0]);
    }
}

TEST(ZephDrumModel, IgnoresOtherHeadersAndBrokenFrames)
{
    ZephDrumModel device;
    EXPECT_TRUE(device.handle(ZephDrumModel::wrongHeaderFrame()).empty());
    EXPECT_TRUE(device.handle(ZephDrumModel::truncatedFrame()).empty());
    EXPECT_TRUE(device.handle({0xF0, 0x00, 0x21, 0x1A, 0x02, 0x02, 0x14}).empty()); // no F7
    // Silence alone could also mean a request that was accepted and left unanswered; the count
    // shows that none of the three was taken as a request.
    EXPECT_EQ(device.requestsReceived(), 0);
}

TEST(ZephDrumModel, FollowsTransportClockAndControlChanges)
{
    ZephDrumModel device;
    // These are plain MIDI messages, start, clock and stop, so they go to handle without the SysEx
    // frame that ask would add.
    device.handle({0xFA});
    EXPECT_TRUE(device.isRunning());
    device.handle({0xF8});
    device.handle({0xB9, 0x14, 0x64});
    device.handle({0xFC});
    EXPECT_FALSE(device.isRunning());
    EXPECT_EQ(device.clocksReceived(), 1);
    // Controller and value are recorded without the channel: 0xB9 is a control change on channel
    // 10, and only 0x14 and 0x64 are kept.
    EXPECT_EQ(device.controlChangesReceived(), (std::vector<std::pair<int, int>>{{0x14, 0x64}}));
}

TEST(ZephDrumModel, FaultSwitches)
{
    {
        ZephDrumModel device;
        Faults faults;
        // Requests count from 1 and the limit is included: the first two probes are answered, the
        // third and later ones are not.
        faults.silentFromRequest = 3;
        device.setFaults(faults);
        EXPECT_EQ(ask(device, {0x14}).size(), 1u);
        EXPECT_EQ(ask(device, {0x14}).size(), 1u);
        EXPECT_TRUE(ask(device, {0x14}).empty());
        EXPECT_TRUE(ask(device, {0x14}).empty());
    }
    {
        ZephDrumModel device;
        Faults faults;
        // Slot 37 is 0x25 on the wire. The kit write to 0x24, slot 36, is still answered; the
        // first write to 0x25 brings the silence, which then covers requests without a slot as
        // well.
        faults.silentFromSlot = 37;
        device.setFaults(faults);
        ask(device, {0x11, 0x01, 0x0A});
        EXPECT_EQ(ask(device, concat({0x28, 0x00, 0x24, 0x00}, ZephDrumModel::defaultKit())).size(), 1u);
        EXPECT_TRUE(ask(device, {0x28, 0x03, 0x25, 0x6C, 0x00}).empty());
        EXPECT_TRUE(ask(device, {0x14}).empty()); // silent from then on
    }
    {
        ZephDrumModel device;
        Faults faults;
        // The key is the command byte and the value the status to refuse it with, so 0x11 is
        // answered with 0x05.
        faults.refusedCommands[0x11] = 0x05;
        device.setFaults(faults);
        EXPECT_EQ(askOne(device, {0x11, 0x01, 0x0A}), (Bytes{0x05, 0x11}));
    }
    {
        ZephDrumModel device;
        Faults faults;
        // Slot 4, block 7. The upload has to be opened with 0x6C first, so that 0x47 is refused
        // for the fault and not as a continuation without a start.
        faults.refusedPatternBlock = {4, 7};
        device.setFaults(faults);
        ask(device, {0x11, 0x01, 0x0A});
        EXPECT_EQ(askOne(device, {0x28, 0x03, 0x04, 0x6C, 0x00}), (Bytes{0x00, 0x28}));
        EXPECT_EQ(askOne(device, {0x28, 0x03, 0x04, 0x47, 0x00}), (Bytes{0x7F, 0x28}));
    }
    {
        ZephDrumModel device;
        Faults faults;
        faults.refusedKitSlot = 3;
        device.setFaults(faults);
        ask(device, {0x11, 0x01, 0x0A});
        EXPECT_EQ(askOne(device, concat({0x28, 0x00, 0x02, 0x00}, ZephDrumModel::defaultKit(7))), (Bytes{0x00, 0x28}));
        EXPECT_EQ(askOne(device, concat({0x28, 0x00, 0x03, 0x00}, ZephDrumModel::defaultKit(7))), (Bytes{0x7F, 0x28}));
        // The refused kit must not have been stored in spite of the error status.
        EXPECT_NE(device.kitSlot(3), ZephDrumModel::defaultKit(7));
    }
    {
        ZephDrumModel device;
        Faults faults;
        // The fault is used up by the first request for slot 4, so the identical retry goes
        // through, as a host that sends again after a timeout needs.
        faults.ignoreOnceAtSlot = 4;
        device.setFaults(faults);
        ask(device, {0x11, 0x01, 0x0A});
        EXPECT_EQ(ask(device, {0x28, 0x03, 0x03, 0x6C, 0x00}).size(), 1u); // another slot: answered
        EXPECT_TRUE(ask(device, {0x28, 0x03, 0x04, 0x6C, 0x00}).empty());  // ignored, once
        EXPECT_EQ(askOne(device, {0x28, 0x03, 0x04, 0x6C, 0x00}), (Bytes{0x00, 0x28}));
    }
    {
        ZephDrumModel device;
        Faults faults;
        faults.dropFraction = 0.5;
        faults.randomStart = 7;
        device.setFaults(faults);
        int answered = 0;
        for (int i = 0; i < 400; ++i)
            answered += static_cast<int>(ask(device, {0x14}).size());
        // About 200 of 400 probes should be answered. The standard deviation is 10, so bounds 80
        // away leave ample room for chance but still catch a fraction that is ignored.
        EXPECT_GT(answered, 120);
        EXPECT_LT(answered, 280);
    }
}

TEST(ZephDrumModel, LinkFaultsDuplicateAnswersAndEchoTheHostsMessages)
{
    {
        ZephDrumModel device;
        Faults faults;
        faults.duplicateFraction = 1.0;
        device.setFaults(faults);
        EXPECT_EQ(ask(device, {0x11, 0x01, 0x0A}), (std::vector<Bytes>{{0x00, 0x11}, {0x00, 0x11}}));
        EXPECT_EQ(device.modality(), 0x0A); // stored once all the same
        const auto notes = device.takeFaultNotes();
        // One note for the doubled answer, not one per copy.
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_NE(notes[0].find("twice"), std::string::npos) << notes[0];
    }
    {
        ZephDrumModel device;
        Faults faults;
        faults.echoFraction = 1.0;
        device.setFaults(faults);
        // The echo comes first, as a thru loop passes it on before the device has answered.
        EXPECT_EQ(ask(device, {0x37, 0x04, 0x00}),
                  (std::vector<Bytes>{{0x37, 0x04, 0x00}, {0x00, 0x37, 0x04, 0x00, 0x00}}));
        // A control change has no answer, so the echo is all that comes back. It is too short for
        // ask, which would strip seven bytes.
        EXPECT_EQ(device.handle({0xB9, 0x07, 0x64}), (std::vector<Bytes>{{0xB9, 0x07, 0x64}}));
        // One note for each of the two echoed messages, collected in a single call.
        EXPECT_EQ(device.takeFaultNotes().size(), 2u);
    }
    {
        // Rare faults stay rare: about the fraction asked for.
        ZephDrumModel device;
        Faults faults;
        faults.duplicateFraction = 0.1;
        device.setFaults(faults);
        int answers = 0;
        for (int i = 0; i < 1000; ++i)
            answers += static_cast<int>(ask(device, {0x14}).size());
        // One tenth of 1000 answers doubled makes about 1100. The standard deviation is near 9.5,
        // so 50 either way is more than five of them.
        EXPECT_GT(answers, 1050);
        EXPECT_LT(answers, 1150);
    }
}

TEST(ZephDrumModel, SurvivesSeededRandomRequests)
{
    ZephDrumModel device;
    // The fixed seed makes a failure repeatable. One device takes all 20000 messages, so each
    // request also meets whatever state the earlier ones left.
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> byte(0, 255), length(0, 120), choice(0, 3);

    for (int i = 0; i < 20000; ++i)
    {
        Bytes message;
        const auto n = length(random);
        // Zero comes up one time in four and sends raw bytes; the other three times the message is
        // framed.
        if (choice(random) != 0)
        {
            // Mostly well-framed requests with random content, to reach the command handlers.
            Bytes payload;
            // Gives a command from 0x10 to 0x3F, a range that holds all the commands answered in
            // the tests above and plenty of unknown ones.
            payload.push_back(static_cast<std::uint8_t>(0x10 + byte(random) % 0x30));
            // Data bytes inside a SysEx message must stay below 0x80, so the top bit is cleared.
            for (int k = 0; k < n; ++k)
                payload.push_back(static_cast<std::uint8_t>(byte(random) & 0x7F));
            message = frame(payload);
        }
        else
        {
            // Unframed bytes use the full range, and a length of 0 hands the device an empty
            // message.
            for (int k = 0; k < n; ++k)
                message.push_back(static_cast<std::uint8_t>(byte(random)));
        }

        for (const auto& reply : device.handle(message))
        {
            // Six header bytes, at least one payload byte and 0xF7 make 8. The check has to stop
            // the test, because front and back may not be called on an empty reply.
            ASSERT_GE(reply.size(), 8u);
            EXPECT_EQ(reply.front(), 0xF0);
            EXPECT_EQ(reply.back(), 0xF7);
        }
    }
}
