// The request exchanges as event scripts: what each sends, which answers it takes, and how it ends.

#include "support/SequenceScript.h"

#include <protocol/AcknowledgedWrite.h>
#include <protocol/GlobalSettingWrite.h>
#include <protocol/GlobalSettingsReader.h>
#include <protocol/IdentityProbe.h>
#include <protocol/KitWrite.h>
#include <protocol/NameReader.h>
#include <protocol/PatternReader.h>
#include <protocol/StateRead.h>
#include <protocol/Timeouts.h>

#include <gtest/gtest.h>

#include <memory>

using Kitrestore::Testing::SequenceScript;
using namespace Quorvel::ZEPH;

namespace
{

// Writes two digits per byte with a space between bytes; an empty block gives an empty string. The
// cast to an unsigned byte matters: where char is signed, 0xAA would be negative and byte >> 4
// would index outside the digits.
std::string hex(const juce::MemoryBlock& block)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < block.getSize(); ++i)
    {
        const auto byte = static_cast<juce::uint8>(block[i]);
        text += (text.empty() ? "" : " ") + std::string{digits[byte >> 4], digits[byte & 0x0F]};
    }
    return text;
}

/** What a sequence holds once it has ended, in words: "ok" and its data, or how it ended otherwise. */
std::string outcome(RequestSequence& sequence)
{
    // An ending other than answered returns from the switch, so the data below is read only from a
    // sequence that succeeded.
    switch (sequence.getOutcome())
    {
    case RequestSequence::Outcome::underWay:
        return "running";
    case RequestSequence::Outcome::refused:
        return "refused";
    case RequestSequence::Outcome::unanswered:
        return "unanswered";
    case RequestSequence::Outcome::stopped:
        return "stopped";
    case RequestSequence::Outcome::answered:
        break;
    }
    // Each cast matches only sequences that carry that kind of data, so a plain write such as
    // SongWrite ends as a bare "ok".
    std::string text = "ok";
    if (auto* read = dynamic_cast<StateRead*>(&sequence))
        text += " " + hex(read->getData());
    // Blocks that were not read are empty but still get their bar, which keeps the position equal
    // to the block number: "ok |AA |B1 |" puts AA in block 0, the settings, and B1 in block 1.
    if (auto* read = dynamic_cast<PatternReader*>(&sequence))
        for (const auto& block : read->getBlocks())
            text += " |" + hex(block);
    if (auto* read = dynamic_cast<GlobalSettingsReader*>(&sequence))
        for (auto value : read->getValues())
            text += " " + std::to_string(value);
    if (auto* write = dynamic_cast<KitWrite*>(&sequence))
        text += " " + hex(write->getKit());
    if (auto* probe = dynamic_cast<IdentityProbe*>(&sequence))
        text += " " + hex(probe->getIdentity());
    return text;
}

// One case of a table: a sequence to build, the events it is fed, and the texts expected for the
// traffic and for the end.
struct Row
{
    const char* name;
    // A factory instead of a finished sequence, so that play builds a fresh one it may change
    // while the row itself stays const.
    std::function<std::unique_ptr<RequestSequence>()> make;
    const char* script;
    const char* wire;
    const char* outcome;
};

template <typename Sequence, typename... Arguments>
std::function<std::unique_ptr<RequestSequence>()> make(Arguments... arguments)
{
    // Captures copies of the arguments, because the lambda runs in play after this call has
    // returned, when references to them would dangle.
    return [=]
    {
        return std::make_unique<Sequence>(arguments...);
    };
}

void play(const Row& row)
{
    // Names the row in a failure message, since the checks below are shared by the tables and
    // their line numbers alone would not tell which case failed.
    SCOPED_TRACE(row.name);
    // Declared before the script that drives it, so the sequence outlives the script.
    const auto sequence = row.make();
    SequenceScript<RequestSequence> script(*sequence);
    // Set before the first step is taken, so that the first request too is written as payload
    // bytes in brackets.
    script.describe = Kitrestore::Testing::describeMessageBytes;
    // A script that begins by holding the MIDI driver holds the first message too.
    script.flowing = std::string(row.script).rfind("hold", 0) != 0;
    script.take(sequence->start(0));
    script.play(row.script);
    EXPECT_EQ(script.wire(), row.wire);
    EXPECT_EQ(outcome(*sequence), row.outcome);
}

// Three bytes, not four: the length leaves out the literal's closing zero.
const juce::MemoryBlock kit("\x01\x02\x03", 3);

} // namespace

TEST(RequestSequences, StateReadsTakeOnlyTheirOwnFreshAnswer)
{
    // An answer belongs to the read when it has a status, the echoed 37 and the request's own
    // arguments. A refusal may also come without arguments, but one that echoes 04 00 is the song
    // read's. The kit needs more than one byte of data: 05 alone ends as refused while 01 02 is
    // taken, whereas the song is content with 03. The clock runs for 5000 ms, so +4999 leaves the
    // read waiting and one more ends it.
    const Row rows[] = {
        {"the kit read hands on exactly the bytes after the echoed arguments", make<KitReader>(),
         "00 37 00 00 05 06 07", "[37 00 00] <00 37 00 00 05 06 07", "ok 05 06 07"},
        {"an answer to another read, or one without the echo, is not the kit's", make<KitReader>(),
         "00 37 04 00 09 09 09; 00 22 00 01 00; 00 37 00 00 01 02",
         "[37 00 00] <00 37 04 00 09 09 09 <00 22 00 01 00 "
         "<00 37 00 00 01 02",
         "ok 01 02"},
        {"the song read's refusal, which echoes its own arguments, is not the kit's", make<KitReader>(),
         "01 37 04 00; 00 37 00 00 01 02", "[37 00 00] <01 37 04 00 <00 37 00 00 01 02", "ok 01 02"},
        {"a refusal ends the read without data", make<KitReader>(), "01 37 00 00", "[37 00 00] <01 37 00 00",
         "refused"},
        {"a refusal that carries no arguments is the read's too", make<KitReader>(), "01 37", "[37 00 00] <01 37",
         "refused"},
        {"an accepted answer too short to carry a kit fails", make<KitReader>(), "00 37 00 00 05",
         "[37 00 00] <00 37 00 00 05", "refused"},
        {"a notice is never an answer", make<KitReader>(), "34 37 00 00 01 02; t",
         "[37 00 00] <34 37 00 00 01 02 (time up)", "unanswered"},
        {"an answer that came before the driver took the read is not its answer", make<KitReader>(),
         "hold; 00 37 00 00 01 02; h; +4999", "[37 00 00] <00 37 00 00 01 02", "running"},
        {"the read gives up when its clock runs out", make<KitReader>(), "+4999; +1", "[37 00 00] (time up)",
         "unanswered"},
        {"a stop ends it at once", make<KitReader>(), "+100; stop", "[37 00 00] (stop)", "stopped"},
        {"the song read takes its count at least", make<SongReader>(), "00 37 04 00 03", "[37 04 00] <00 37 04 00 03",
         "ok 03"},
    };
    for (const auto& row : rows)
        play(row);
}

TEST(RequestSequences, PatternReadAsksBlockByBlockAndSkipsAbsentTracks)
{
    // In the first row the settings answer has 01 in byte 4, which is bit 0 for track 7, and 02 in
    // byte 5, which is bit 1 for track 1, so the read goes from block 1 straight to block 7 and
    // ends there. The clock of 10000 ms is not restarted by an answer: one arriving at 9000 leaves
    // 1000 for the rest, and 9000 + 999 + 1 ends the read.
    const Row rows[] = {
        // The settings block says which tracks hold data: 1 to 6 in byte 5 (bits 1..6), 7 to 12 in byte 4 (bits
        // 0..5). Here tracks 1 and 7. A track's answer carries two bytes before its data.
        {"only present tracks are asked for", make<PatternReader>(0xFFF),
         "00 37 03 00 01 02 AA; 00 37 03 01 00 00 B1; 00 37 03 07 00 00 B7",
         "[37 03 00] <00 37 03 00 01 02 AA [37 03 01] <00 37 03 01 00 00 B1 [37 03 07] <00 37 03 07 00 00 B7",
         "ok |AA |B1 | | | | | |B7 | | | | |"},
        {"without the mask, absent tracks right after the settings block are asked for", make<PatternReader>(0),
         "00 37 03 00 00 00 AA; 00 37 03 01 00 00 11",
         "[37 03 00] <00 37 03 00 00 00 AA [37 03 01] <00 37 03 01 00 00 11", "ok |AA |11 | | | | | | | | | | |"},
        {"with the mask and no tracks, block twelve is still asked for", make<PatternReader>(0xFFF),
         "00 37 03 00 00 00 AA; 00 37 03 0C 00 00 12",
         "[37 03 00] <00 37 03 00 00 00 AA [37 03 0C] <00 37 03 0C 00 00 12", "ok |AA | | | | | | | | | | | |12"},
        {"another read's answer and a block not asked for are ignored", make<PatternReader>(0xFFF),
         "00 37 00 00 01 02 03; 00 37 03 05 00 00 01; 00 37 03 00 00 00 AA; 00 37 03 0C 00 00 12",
         "[37 03 00] <00 37 00 00 01 02 03 <00 37 03 05 00 00 01 <00 37 03 00 00 00 AA [37 03 0C] "
         "<00 37 03 0C 00 00 12",
         "ok |AA | | | | | | | | | | | |12"},
        {"a refusal of the block asked for ends the read", make<PatternReader>(0xFFF),
         "00 37 03 00 00 02 AA; 01 37 03 01", "[37 03 00] <00 37 03 00 00 02 AA [37 03 01] <01 37 03 01", "refused"},
        {"one clock for the whole read", make<PatternReader>(0xFFF), "+9000; 00 37 03 00 00 02 AA; +999; +1",
         "[37 03 00] <00 37 03 00 00 02 AA [37 03 01] (time up)", "unanswered"},
    };
    for (const auto& row : rows)
        play(row);
}

TEST(RequestSequences, GlobalSettingsAreReadInAChainOnOneClock)
{
    // The settings are asked for in a fixed order, 01 05 08 06 0B 02 0C, and the values in the
    // outcome follow it. What a missing value does depends on its place: the first setting becomes
    // -1, the second 0, and the third keeps the chain waiting until 5000 ms are up. A wide write
    // has 20 in place of 00 before the setting and sends its value as two seven-bit halves: 200 is
    // 01 48, that is 1 * 128 + 72.
    const Row rows[] = {
        {"seven answers give the seven values", make<GlobalSettingsReader>(),
         "00 22 00 01 01; 00 22 00 05 01; 00 22 00 08 01; 00 22 00 06 00; 00 22 00 0B 01; 00 22 00 02 00; "
         "00 22 00 0C 02",
         "[22 00 01] <00 22 00 01 01 [22 00 05] <00 22 00 05 01 [22 00 08] <00 22 00 08 01 [22 00 06] "
         "<00 22 00 06 00 [22 00 0B] <00 22 00 0B 01 [22 00 02] <00 22 00 02 00 [22 00 0C] <00 22 00 0C 02",
         "ok 1 1 1 0 1 0 2"},
        {"a knob behaviour without a value is no knob behaviour, and the chain goes on", make<GlobalSettingsReader>(),
         "00 22 00 01; 00 22 00 05; 00 22 00 08 00; 00 22 00 06 00; 00 22 00 0B 00; 00 22 00 02 00; 00 22 00 0C 00",
         "[22 00 01] <00 22 00 01 [22 00 05] <00 22 00 05 [22 00 08] <00 22 00 08 00 [22 00 06] <00 22 00 06 00 "
         "[22 00 0B] <00 22 00 0B 00 [22 00 02] <00 22 00 02 00 [22 00 0C] <00 22 00 0C 00",
         "ok -1 0 0 0 0 0 0"},
        {"a short answer later in the chain waits for the clock", make<GlobalSettingsReader>(),
         "00 22 00 01 02; 00 22 00 05 01; 00 22 00 08; +4999; +1",
         "[22 00 01] <00 22 00 01 02 [22 00 05] <00 22 00 05 01 [22 00 08] <00 22 00 08 (time up)", "unanswered"},
        {"a refusal ends the read at once", make<GlobalSettingsReader>(), "00 22 00 01 02; 01 22 00 05 01",
         "[22 00 01] <00 22 00 01 02 [22 00 05] <01 22 00 05 01", "refused"},
        {"a narrow write after the settings modality", make<GlobalSettingWrite>(0x0C, 2, false), "00 11; 00 21",
         "[11 01 05] <00 11 [21 00 0C 02] <00 21", "ok"},
        {"a wide write", make<GlobalSettingWrite>(0x0C, 200, true), "00 11; 00 21",
         "[11 01 05] <00 11 [21 20 0C 01 48] <00 21", "ok"},
        {"a refused modality writes nothing", make<GlobalSettingWrite>(0x02, 1, false), "01 11", "[11 01 05] <01 11",
         "refused"},
        {"a write answer before the write went out is not its answer", make<GlobalSettingWrite>(0x08, 1, false),
         "00 21; 00 11; 00 21", "[11 01 05] <00 21 <00 11 [21 00 08 01] <00 21", "ok"},
    };
    for (const auto& row : rows)
        play(row);
}

// While a kit store waits for the modality it can also pick up the edit buffer's kit: 07 08
// replaces 01 02 03, and the modality request goes out again before the store continues. In the
// row with notices, kit 17 is 0x11 and kit 40 is 0x28, the same bytes as the modality and store
// commands, so only the leading 32 tells those notices from answers.
TEST(RequestSequences, WritesWaitForTheirOwnAcknowledgement)
{
    // The flag byte of a pattern block also holds the block number: 43 is 0x40 | 3, 6C is 0x60 |
    // 12 and 1C is 0x10 | 12. Slot -1 stands for the edit buffer, which changes the command from
    // 28 to 36 and drops the slot byte. An empty block still goes out with four zero bytes as its
    // data.
    const Row rows[] = {
        {"a kit store without a name", make<KitWrite>(5, juce::String(), kit), "00 11; 00 28",
         "[11 01 0A] <00 11 [28 00 05 00 01 02 03] <00 28", "ok 01 02 03"},
        {"a kit store with a name writes its text with CR LF", make<KitWrite>(5, juce::String("A\nB"), kit),
         "00 11; 00 28; 00 28", "[11 01 0A] <00 11 [28 00 05 00 01 02 03] <00 28 [28 01 05 00 41 0D 0A 42] <00 28",
         "ok 01 02 03"},
        {"a refused modality ends the store", make<KitWrite>(5, juce::String(), kit), "01 11", "[11 01 0A] <01 11",
         "refused"},
        {"a refused kit ends the store", make<KitWrite>(5, juce::String("N"), kit), "00 11; 01 28",
         "[11 01 0A] <00 11 [28 00 05 00 01 02 03] <01 28", "refused"},
        {"each step takes only the answer it waits for: a 28 before the kit, a second 11",
         make<KitWrite>(5, juce::String(), kit), "00 28; 00 11; 00 11; 00 28",
         "[11 01 0A] <00 28 <00 11 [28 00 05 00 01 02 03] <00 11 <00 28", "ok 01 02 03"},
        {"the edit buffer's kit, read while the modality waits, is the one stored",
         make<KitWrite>(5, juce::String(), kit), "00 37 00 00 07 08; 00 11; 00 28",
         "[11 01 0A] <00 37 00 00 07 08 [11 01 0A] <00 11 [28 00 05 00 07 08] <00 28", "ok 07 08"},
        {"or left alone when told so", make<KitWrite>(5, juce::String(), kit, KitWrite::EditBufferKit::ignored),
         "00 37 00 00 07 08; 00 11; 00 28", "[11 01 0A] <00 37 00 00 07 08 <00 11 [28 00 05 00 01 02 03] <00 28",
         "ok 01 02 03"},
        {"notices that read like refusals end nothing (kit 17's, kit 40's, a global one)",
         make<KitWrite>(40, juce::String(), kit), "32 11 11; 00 11; 32 28 28; 27 37 00 00 01 02; 00 28",
         "[11 01 0A] <32 11 11 <00 11 [28 00 28 00 01 02 03] <32 28 28 <27 37 00 00 01 02 <00 28", "ok 01 02 03"},
        {"a pattern block into a slot", make<PatternBlockWrite>(3, kit, BlockFlags::nextStore, 7), "00 28",
         "[28 03 07 43 01 02 03] <00 28", "ok"},
        {"the last block, empty, opens a store into a slot",
         make<PatternBlockWrite>(12, juce::MemoryBlock(), BlockFlags::firstStore, 7), "00 28",
         "[28 03 07 6C 00 00 00 00] <00 28", "ok"},
        {"an empty pattern block into the edit buffer", make<PatternBlockWrite>(12, juce::MemoryBlock(), 0x10, -1),
         "00 28; 00 36", "[36 03 1C 00 00 00 00] <00 28 <00 36", "ok"},
        {"a pattern name", make<PatternNameWrite>(3, juce::String("Beat")), "00 28", "[28 02 03 00 42 65 61 74] <00 28",
         "ok"},
        {"a refused song write", make<SongWrite>(kit), "01 36", "[36 04 00 01 02 03] <01 36", "refused"},
        {"an unanswered write gives up with its clock", make<SongWrite>(kit), "+5000", "[36 04 00 01 02 03] (time up)",
         "unanswered"},
    };
    for (const auto& row : rows)
        play(row);
}

TEST(RequestSequences, TheNameReadAsksSlotBySlotAndEndsAfterSixSilentTicks)
{
    // The read ticks every 1000 ms, and six ticks in a row without an answer end it, at 6000 ms if
    // nothing comes at all. In the last row the answer at 1500 clears the count but the ticks stay
    // on the full seconds, so the six that count are those from 2000 to 7000, and the end comes at
    // 1500 + 5499 + 1 = 7000.
    const Row rows[] = {
        {"a refused or mismatched answer still asks for the next slot", make<NameReader>(2),
         "00 29 02 01 00 41 42 00; 01 29 02 02 00 58 58; 00 29 02 09 00 59 59; 00 29 01 03 00 5A 5A 5A",
         "[29 02 01 00] <00 29 02 01 00 41 42 00 [29 02 02 00] <01 29 02 02 00 58 58 [29 02 03 00] "
         "<00 29 02 09 00 59 59 [29 02 04 00] <00 29 01 03 00 5A 5A 5A",
         "running"},
        {"six silent ticks end it", make<NameReader>(2), "+5999; +1",
         "[29 02 01 00] (time up) (time up) (time up) (time up) (time up) (time up)", "unanswered"},
        {"an answer resets the silent ticks, not their rhythm", make<NameReader>(2),
         "+1500; 00 29 02 01 00 41 42 00; +5499; +1",
         "[29 02 01 00] (time up) <00 29 02 01 00 41 42 00 [29 02 02 00] (time up) (time up) (time up) (time up) "
         "(time up) (time up)",
         "unanswered"},
    };
    for (const auto& row : rows)
        play(row);

    // All hundred names: the answer after the last slot's request ends the read.
    NameReader read(2);
    SequenceScript<RequestSequence> script(read);
    script.take(read.start(0));
    script.play("00 29 02 01 00 20 41 42 20"); // a name is trimmed
    // Each answer brings the request for the next slot, so the answers have to come in slot order,
    // from 2 up to 100.
    for (int slot = 2; slot <= NameReader::numSlots; ++slot)
    {
        // The script needs two digits per byte, so slot 2 is padded to 02; slot 100 becomes 64,
        // which still fits the seven bits of a SysEx data byte.
        const auto letter = juce::String::toHexString(slot & 0x7F).toUpperCase().paddedLeft('0', 2);
        script.play("00 29 02 " + letter.toStdString() + " 00 4E 41 4D 45");
    }
    // The answer for slot 100 does not end the read by itself: one more answer, for 0x65 or slot
    // 101, has to come first. The name in that one is not kept, so the count stays at 100 and the
    // last entry is still "NAME".
    EXPECT_FALSE(read.hasEnded());
    script.play("00 29 02 65 00 4E");
    EXPECT_TRUE(read.hasSucceeded());
    EXPECT_EQ(read.getNames().size(), NameReader::numSlots);
    EXPECT_EQ(read.getNames()[0], "AB");
    EXPECT_EQ(read.getNames()[1], "NAME");
    EXPECT_EQ(read.getNames()[99], "NAME");
}

TEST(RequestSequences, TheProbeAsksOnceAPeriodUntilTheIdentityComes)
{
    // One probe and 35 more, each after a time-up, make 36, and a last time-up ends the wire. The
    // string lives in a local of its own because the row below holds only the pointer from
    // c_str(), which must stay valid while the rows are played.
    const auto silentWire = []
    {
        std::string wire = "[14]";
        for (int i = 0; i < 35; ++i)
            wire += " (time up) [14]";
        return wire + " (time up)";
    }();
    // The probe takes an answer only with status 00, marker 02 and at least one byte behind the
    // marker, and hands on the bytes from there. It repeats once a period, so an answer at 1500
    // finds two probes on the wire, and 36 periods of 1000 ms without one come to 36000 ms.
    const Row rows[] = {
        {"an identity ends the probe with its data", make<IdentityProbe>(1000), "00 14 02 01 05 00 07",
         "[14] <00 14 02 01 05 00 07", "ok 01 05 00 07"},
        {"a slow device's answer to an earlier probe is as good as one to the latest", make<IdentityProbe>(1000),
         "+1500; 00 14 02 01 02", "[14] (time up) [14] <00 14 02 01 02", "ok 01 02"},
        {"a refusal, a wrong marker and a cut answer are ignored", make<IdentityProbe>(1000),
         "01 14 02 01 02; 00 14 03 01 02; 00 14 02; 00 14 02 09",
         "[14] <01 14 02 01 02 <00 14 03 01 02 <00 14 02 "
         "<00 14 02 09",
         "ok 09"},
        {"36 probes a period apart, then the probe gives up", make<IdentityProbe>(1000), "+36000", silentWire.c_str(),
         "unanswered"},
    };
    for (const auto& row : rows)
        play(row);
}

TEST(IdentityProbe, AnIdentityOfFourBytesTellsTheRunningFlagThePatternAndTheKit)
{
    // The second byte is the pattern and the fourth the kit. 03 and 02 both have bit 1 set and
    // differ only in bit 0, so the running flag must come from that bit and not from the byte
    // being non-zero. With three bytes the kit is missing, and no state is given at all.
    const auto state = IdentityProbe::stateOf(juce::MemoryBlock("\x03\x05\x00\x07", 4));
    ASSERT_TRUE(state.has_value());
    EXPECT_TRUE(state->running); // bit 0 only
    EXPECT_EQ(state->pattern, 5);
    EXPECT_EQ(state->kit, 7);
    EXPECT_FALSE(IdentityProbe::stateOf(juce::MemoryBlock("\x02\x05\x00\x07", 4))->running);
    EXPECT_FALSE(IdentityProbe::stateOf(juce::MemoryBlock("\x01\x05\x00", 3)).has_value());
}
