/*
 * Tests the two halves of storing a preset: WriteAnswer, which decides whether a payload is an
 * answer to a write and whether it accepts, and PresetWrite, which sends modality request, blocks,
 * kit and closing modality request and credits the answers to them. run wraps a PresetWrite in a
 * SequenceScript that plays events and logs the wire, and keeps the outcome apart. The scripts
 * show the order of messages, which one an answer is credited to, and where a failure is placed.
 * The last test calls PresetWrite by hand to check ids, times and arrival numbers.
 */
#include "support/SequenceScript.h"

#include <protocol/PresetWrite.h>
#include <protocol/WriteAnswer.h>

#include <gtest/gtest.h>

using Kitrestore::Testing::hexBytes;
using Kitrestore::Testing::SequenceScript;
using Quorvel::ZEPH::PresetWrite;
using Quorvel::ZEPH::WriteAnswer;

namespace
{

/** A pattern of three small blocks (block i holds i + 1), and a two-byte kit: the shape without the bulk. */
juce::Array<juce::MemoryBlock> threeBlocks()
{
    juce::Array<juce::MemoryBlock> blocks;
    // MemoryBlock copies the byte, so handing it the address of the loop variable is fine.
    for (char i = 1; i <= 3; ++i)
        blocks.add(juce::MemoryBlock(&i, 1));
    return blocks;
}

// Uses the letters of the wire log, but tells the three modality requests apart, since each is a
// plain M on the wire.
std::string describe(const PresetWrite::Outcome& outcome)
{
    using Kind = PresetWrite::Outcome::Kind;
    if (outcome.kind == Kind::stored)
        return "stored";
    std::string where;
    switch (outcome.exchange)
    {
    case PresetWrite::Exchange::none:
        where = "none";
        break;
    case PresetWrite::Exchange::openingModality:
        where = "opening M";
        break;
    // The one exchange that needs a number. Blocks count from 0 and the highest goes first, so the
    // first of three to fail would be B2.
    case PresetWrite::Exchange::patternBlock:
        where = "B" + std::to_string(outcome.block);
        break;
    case PresetWrite::Exchange::kitModality:
        where = "kit's M";
        break;
    case PresetWrite::Exchange::kitWrite:
        where = "K";
        break;
    case PresetWrite::Exchange::closingModality:
        where = "closing M";
        break;
    }
    return (outcome.kind == Kind::refused ? "refused at " : "not confirmed at ") + where;
}

struct Result
{
    // An outcome of "running" means that the script ended before the write did.
    std::string wire, outcome;
};

/** Plays script into the store of three blocks into slot 5 (opened with a request of its own unless opened). */
Result run(const std::string& script, bool opened = false, juce::Array<juce::MemoryBlock> blocks = threeBlocks())
{
    // Slot 5, a two-byte kit, message ids from 1 and a bound of 1000 ms. A value in the optional
    // says that the window is already open, and the write then starts with its blocks instead of
    // an M.
    PresetWrite write(5, std::move(blocks), juce::MemoryBlock("\x01\x02", 2), 1,
                      opened ? std::optional<juce::uint64>(0) : std::nullopt, 1000);
    std::optional<PresetWrite::Outcome> outcome;
    SequenceScript<PresetWrite> watched(write);
    watched.watch = [&outcome](const PresetWrite::Step& step)
    {
        // Steps after the last event may carry no outcome, so an empty one must not wipe out what
        // was kept.
        if (step.outcome.has_value())
            outcome = step.outcome;
    };
    // Must be set before the start is taken, because that step already sends the first M. In a
    // "hold" script it stays with the driver's queue until an "h".
    watched.flowing = script.rfind("hold", 0) != 0;
    watched.take(write.start(0));
    watched.play(script);
    return {watched.wire(), outcome.has_value() ? describe(*outcome) : "running"};
}

} // namespace

TEST(WriteAnswer, OnlyAStatusAndAnEchoedElevenOrTwentyEightIsAnAnswer)
{
    struct Case
    {
        const char* payload;
        // Without a value the payload is no answer at all; accepted is then left false and not
        // compared.
        std::optional<int> command;
        bool accepted;
    };
    const Case cases[] = {
        {"00 11", 0x11, true},
        {"00 28", 0x28, true},
        {"00 28 05", 0x28, true},   // anything after the echo is the device's own business
        {"01 28", 0x28, false},     // a refusal
        {"7F 11", 0x11, false},     // any status but 00 refuses
        {"11 01 0A", std::nullopt}, // the program's own modality request, echoed back by a thru loop
        {"28 03 05 4C 01", std::nullopt},
        {"28 00 05 00 01 02", std::nullopt},
        {"32 28 28", std::nullopt}, // kit 40's change notice: no status byte, whatever its data
        {"34 11 00 00", std::nullopt},
        {"27 11 00", std::nullopt},
        {"00 37 00 00", std::nullopt}, // another exchange's answer
        {"00 14 02", std::nullopt},
        {"00", std::nullopt}, // cut off
        {"", std::nullopt},
    };
    for (const auto& c : cases)
    {
        const auto bytes = hexBytes(c.payload);
        const auto answer = WriteAnswer::read(bytes.data(), bytes.size());
        // An ASSERT because the lines below dereference both optionals: once the two agree, an
        // answer that is there means an expected command too.
        ASSERT_EQ(answer.has_value(), c.command.has_value()) << c.payload;
        if (answer.has_value())
        {
            EXPECT_EQ(answer->command, *c.command) << c.payload;
            EXPECT_EQ(answer->accepted, c.accepted) << c.payload;
        }
    }
}

TEST(PresetWrite, EventScriptsGiveTheMessagesAndTheOutcome)
{
    // Three blocks go out as B2 B1 B0 (the highest first); M is the modality request, K the kit write.
    struct Case
    {
        const char* what;
        // Events are parted by ";": hex bytes are an answer, "h" the driver taking the next
        // message, "t" the bound passing and "+N" N ms going by. With "+999; +1" the kit fails at
        // exactly 1000 ms.
        const char* script;
        const char* wire;
        const char* outcome;
    };
    // Up to two blocks are out at once and an answer is credited to the oldest one the driver has
    // taken. In "hold; h; 00 11; h; 00 28; 00 28; h; 01 28" the driver has M, then B2; the first
    // 28 is B2's, the second finds B1 not yet taken and is a surplus, and after the last "h" the
    // 01 28 refuses B1. The kit's M waits for the answers to all blocks. An accepting 28 after the
    // kit's is a surplus, but a refusing one still fails the kit.
    const Case cases[] = {
        {"every answer comes", "00 11; 00 28; 00 28; 00 28; 00 11; 00 28; 00 11",
         "M <00 11 B2 B1 <00 28 B0 <00 28 <00 28 M <00 11 K <00 28 M <00 11", "stored"},
        {"nothing is stored before the closing answer", "00 11; 00 28; 00 28; 00 28; 00 11; 00 28",
         "M <00 11 B2 B1 <00 28 B0 <00 28 <00 28 M <00 11 K <00 28 M", "running"},
        {"a refused block fails at once", "00 11; 00 28; 01 28", "M <00 11 B2 B1 <00 28 B0 <01 28", "refused at B1"},
        {"a refused opening modality", "01 11", "M <01 11", "refused at opening M"},
        {"a refused kit", "00 11; 00 28; 00 28; 00 28; 00 11; 03 28",
         "M <00 11 B2 B1 <00 28 B0 <00 28 <00 28 M <00 11 K <03 28", "refused at K"},
        {"a refused closing modality", "00 11; 00 28; 00 28; 00 28; 00 11; 00 28; 02 11",
         "M <00 11 B2 B1 <00 28 B0 <00 28 <00 28 M <00 11 K <00 28 M <02 11", "refused at closing M"},
        {"a duplicate before the next block reached the driver is a surplus",
         "hold; h; 00 11; h; 00 28; 00 28; h; 01 28", "M <00 11 B2 B1 <00 28 B0 <00 28 (surplus) <01 28",
         "refused at B1"},
        // B1's refusal comes after a duplicate took its place: it is taken for B0's, and fails the preset all the same.
        {"a duplicate after the hand-over is credited, and the late refusal still fails the preset",
         "00 11; 00 28; 00 28; 01 28", "M <00 11 B2 B1 <00 28 B0 <00 28 <01 28", "refused at B0"},
        {"a late refusal after the kit was credited by a duplicate",
         "00 11; 00 28; 00 28; 00 28; 00 11; 00 28; 00 28; 01 28",
         "M <00 11 B2 B1 <00 28 B0 <00 28 <00 28 M <00 11 K <00 28 M <00 28 (surplus) <01 28", "refused at K"},
        {"a late 11 is a surplus", "00 11; 00 11; 00 28; 00 28; 00 28; 00 11; 00 28; 00 11",
         "M <00 11 B2 B1 <00 11 (surplus) <00 28 B0 <00 28 <00 28 M <00 11 K <00 28 M <00 11", "stored"},
        {"a stray 28 after the kit is a surplus", "00 11; 00 28; 00 28; 00 28; 00 11; 00 28; 00 28; 00 11",
         "M <00 11 B2 B1 <00 28 B0 <00 28 <00 28 M <00 11 K <00 28 M <00 28 (surplus) <00 11", "stored"},
        {"notices and the program's own echoes are no answers",
         "32 28 28; 11 01 0A; 00 11; 28 03 05 4C 01; 34 00 05 05; 00 28; 00 28; 00 28; 00 11; 00 28; 00 11",
         "M <32 28 28 <11 01 0A <00 11 B2 B1 <28 03 05 4C 01 <34 00 05 05 <00 28 B0 <00 28 <00 28 M <00 11 K "
         "<00 28 M <00 11",
         "stored"},
        {"an answer that came before its message reached the driver is not its answer", "hold; 00 11; h; 00 11",
         "M <00 11 <00 11 B2 B1", "running"},
        {"a message the driver takes late still gets its own answer", "hold; 00 28; h; 00 11; h; h; 00 28; 01 28",
         "M <00 28 <00 11 B2 B1 <00 28 B0 <01 28", "refused at B1"},
        {"no answer to the opening modality", "t", "M (time up)", "not confirmed at opening M"},
        {"no answer to the first block: two were sent", "00 11; t", "M <00 11 B2 B1 (time up)", "not confirmed at B2"},
        {"no answer to the kit", "00 11; 00 28; 00 28; 00 28; 00 11; +999; +1",
         "M <00 11 B2 B1 <00 28 B0 <00 28 <00 28 M <00 11 K (time up)", "not confirmed at K"},
        {"each answer has a bound of its own: 900 ms each is never too slow",
         "+900; 00 11; +900; 00 28; +900; 00 28; +900; 00 28; +900; 00 11; +900; 00 28; +900; 00 11",
         "M <00 11 B2 B1 <00 28 B0 <00 28 <00 28 M <00 11 K <00 28 M <00 11", "stored"},
        {"a message the driver has not taken is bounded from when it was queued", "hold; t", "M (time up)",
         "not confirmed at opening M"},
        // What no rule can see: block 1 never reached the device, and a duplicate of block 2's answer stands in for
        // its answer. The protocol has no sequence number and no read-back of slots.
        {"the gap: a lost block and a duplicate in one window", "00 11; 00 28; 00 28; 00 28; 00 11; 00 28; 00 11",
         "M <00 11 B2 B1 <00 28 B0 <00 28 <00 28 M <00 11 K <00 28 M <00 11", "stored"},
    };
    for (const auto& c : cases)
    {
        const auto result = run(c.script);
        EXPECT_EQ(result.wire, c.wire) << c.what;
        EXPECT_EQ(result.outcome, c.outcome) << c.what;
    }
}

TEST(PresetWrite, AnOpenedWindowNeedsNoModalityOfItsOwnAndAPatternMayHaveNoBlocks)
{
    // One 11 fewer than the full script: the window is open, so the first M is that of the kit.
    EXPECT_EQ(run("00 28; 00 28; 00 28; 00 11; 00 28; 00 11", true).wire,
              "B2 B1 <00 28 B0 <00 28 <00 28 M <00 11 K <00 28 M <00 11");
    // With no blocks the two modality requests follow each other and are not merged, so four
    // answers are needed, three of them 11.
    const auto noBlocks = run("00 11; 00 11; 00 28; 00 11", false, {});
    EXPECT_EQ(noBlocks.wire, "M <00 11 M <00 11 K <00 28 M <00 11");
    EXPECT_EQ(noBlocks.outcome, "stored");
}

TEST(PresetWrite, TheClosingAnswerOpensTheNextWindowAndEachCreditTellsItsTime)
{
    // No blocks, so only four messages go out, numbered from the 10 given here; the bound is 1000
    // ms.
    PresetWrite write(7, {}, juce::MemoryBlock("\x01", 1), 10, std::nullopt, 1000);
    auto step = write.start(0);
    ASSERT_EQ(step.send.size(), 1u);
    EXPECT_EQ(step.send[0].id, 10);
    // One past the last id: the four messages take 10 to 13, and the end is known though only the
    // first has been sent.
    EXPECT_EQ(write.endId(), 14); // M, the kit's M, K and the closing M
    // Counted from the start at 0, as the driver has not taken the message yet.
    EXPECT_EQ(step.newDeadline, 1000);

    const juce::uint8 accepted11[] = {0x00, 0x11}, accepted28[] = {0x00, 0x28};
    // Taken at 5 ms and answered at 305 gives 300: an answer's time runs from the hand-over, not
    // from the queueing at 0. The next one, 310 to 320, gives 10.
    write.handedOver(10, 0, 5);
    step = write.answer(accepted11, 2, 1, 305);
    EXPECT_EQ(step.answerMs, 300);
    write.handedOver(11, 1, 310);
    step = write.answer(accepted11, 2, 2, 320);
    EXPECT_EQ(step.answerMs, 10);
    write.handedOver(12, 2, 330);
    write.answer(accepted28, 2, 3, 400);
    write.handedOver(13, 3, 400);
    // The arrival jumps from 3 to 9, so that closingArrival can be seen to be the number handed in
    // and not a count of the four answers.
    step = write.answer(accepted11, 2, 9, 450);
    ASSERT_TRUE(step.outcome.has_value());
    EXPECT_EQ(step.outcome->kind, PresetWrite::Outcome::Kind::stored);
    EXPECT_EQ(step.outcome->closingArrival, 9u);
}
