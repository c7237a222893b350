// Every factory pattern, decoded from the catalogue, keeps the facts the device and the program rely on.

#include <devicedata/PatternPreset.h>
#include <presets/FactoryCatalogue.h>

#include <gtest/gtest.h>

using Quorvel::ZEPH::PatternPreset::toBlocks;

namespace
{

juce::Array<juce::MemoryBlock> factoryBlocks(int n)
{
    return Quorvel::Products::ZEPH::FactoryCatalogue::patternBlocks(n);
}

// Blocks 7, 8 and 9 carry 7, 4 and 5 lanes, and the other tracks carry 3. The count is not stored
// in a block, so checkTrack compares what it finds with this.
int lanesOf(int block)
{
    return block == 7 ? 7 : block == 8 ? 4 : block == 9 ? 5 : 3;
}

// Masks hold seven steps per byte, lowest bit first, because bit 7 has to stay clear. The bytes
// 0x11 0x22 give 0 and 4, then 7 + 1 = 8 and 7 + 5 = 12. Steps come out in ascending order, which
// lets callers take back() as the highest one. The caller must make sure numBytes lies inside the
// block.
std::vector<int> stepsIn(const juce::uint8* mask, int numBytes)
{
    std::vector<int> steps;
    for (int k = 0; k < numBytes; ++k)
        for (int bit = 0; bit < 7; ++bit)
            if ((mask[k] >> bit) & 1)
                steps.push_back(k * 7 + bit);
    return steps;
}

/** Checks one track block's layout strictly; returns a reason when it breaks a rule. */
std::string checkTrack(const juce::MemoryBlock& block, int blockNumber, int patternLength, bool unionVelocities)
{
    // An unused track is stored as an empty block, which is valid; leaving here also makes reading
    // b[0] possible.
    if (block.isEmpty())
        return {};
    const auto* b = static_cast<const juce::uint8*>(block.getData());
    const int size = static_cast<int>(block.getSize());
    const int n = b[0];
    if (n == 0 || n > patternLength)
        return "covers " + std::to_string(n) + " steps";
    // Bytes per mask, rounded up: 13 steps need 19 / 7 = 2, and 16 steps need 22 / 7 = 3. Both
    // masks must fit before stepsIn reads them.
    const int t = (n + 6) / 7;
    if (1 + 2 * t > size)
        return "masks cut short";
    for (int i = 0; i < size; ++i)
        if (b[i] > 0x7F)
            return "not 7-bit";

    const auto played = stepsIn(b + 1, t), valued = stepsIn(b + 1 + t, t);
    // The step count normally stops at the last played step, so n = 13 means step 12 is played.
    // The exception is a block whose value mask reaches further than its played mask.
    if (played.empty() || played.back() != n - 1)
        if (!unionVelocities)
            return "highest step is not n - 1";
    int position = 1 + 2 * t;
    for (size_t i = 0; i < valued.size(); ++i, ++position)
        if (position >= size || (b[position] != 3 && b[position] != 5))
            return "per-step value other than 3 or 5";

    // There is one velocity for each played step. With unionVelocities a step flagged only in the
    // value mask has one too, and the set counts a step found in both masks once.
    std::set<int> velocitySteps(played.begin(), played.end());
    if (unionVelocities)
        velocitySteps.insert(valued.begin(), valued.end());
    position += static_cast<int>(velocitySteps.size());
    if (position > size)
        return "velocities cut short";

    int lanes = 0;
    while (position < size)
    {
        const int m = b[position++];
        ++lanes;
        // An empty lane is just its zero length byte, with no masks or values after it.
        if (m == 0)
            continue;
        if (m > n)
            return "lane longer than its track";
        const int u = (m + 6) / 7;
        if (position + 2 * u > size)
            return "lane masks cut short";
        // A step flagged in both lane masks still has a single value, so the flags are merged
        // before counting.
        std::set<int> flagged;
        for (int s : stepsIn(b + position, u))
            flagged.insert(s);
        for (int s : stepsIn(b + position + u, u))
            flagged.insert(s);
        position += 2 * u + static_cast<int>(flagged.size());
    }
    // The values of the last lane may carry position past the end; the loop then stops, and this
    // comparison catches the overrun.
    if (position != size)
        return "lane values cut short";
    if (lanes != lanesOf(blockNumber))
        return std::to_string(lanes) + " lanes";
    return {};
}

} // namespace

TEST(FactoryPatterns, EveryPatternKeepsTheFactoryFacts)
{
    std::map<int, int> lengths;
    for (int n = 1; n <= 100; ++n)
    {
        SCOPED_TRACE("pattern " + std::to_string(n));
        const auto blocks = factoryBlocks(n);
        // One settings block and twelve track blocks. This must be fatal, as the code below
        // indexes up to 12.
        ASSERT_EQ(blocks.size(), 13);

        const auto& settings = blocks.getReference(0);
        ASSERT_EQ(settings.getSize(), 2u);
        const int length = static_cast<juce::uint8>(settings[0]);
        const int swing = static_cast<juce::uint8>(settings[1]);
        ++lengths[length];
        EXPECT_GE(swing, 50);
        EXPECT_LE(swing, 70);

        for (int k = 1; k <= 12; ++k)
        {
            // Block 4 of pattern 78 is the one block that gets the looser rules; everywhere else
            // the strict ones apply.
            const bool quirk = n == 78 && k == 4;
            EXPECT_EQ(checkTrack(blocks.getReference(k), k, length, quirk), "") << "block " << k;
        }
    }
    // The counts add up to 100, so no pattern has a length outside these four.
    EXPECT_EQ(lengths, (std::map<int, int>{{12, 1}, {16, 87}, {32, 8}, {64, 4}}));
}

TEST(FactoryPatterns, PatternOneAsTheExamplesGiveIt)
{
    const auto blocks = factoryBlocks(1);
    ASSERT_EQ(blocks.size(), 13);
    EXPECT_EQ(blocks[0], juce::MemoryBlock("\x10\x32", 2));
    // Thirteen steps, two bytes per mask, no step values, four velocities and seven empty lanes: 1
    // + 4 + 4 + 7 = 16 bytes.
    const juce::uint8 kick[] = {0x0D, 0x11, 0x22, 0x00, 0x00, 0x7F, 0x7F, 0x7F, 0x7F, 0, 0, 0, 0, 0, 0, 0};
    // Fifteen steps need three bytes per mask. 0x44 0x08 0x01 plays steps 2, 6, 10 and 14, and
    // three empty lanes close the block.
    const juce::uint8 hats[] = {0x0F, 0x44, 0x08, 0x01, 0x00, 0x00, 0x00, 0x7F, 0x7F, 0x7F, 0x7F, 0, 0, 0};
    EXPECT_EQ(blocks[7], juce::MemoryBlock(kick, sizeof(kick)));
    EXPECT_EQ(blocks[10], juce::MemoryBlock(hats, sizeof(hats)));
    for (int empty : {4, 5, 6, 8, 9})
        EXPECT_TRUE(blocks[empty].isEmpty()) << empty;

    const auto resource = Quorvel::Products::ZEPH::FactoryCatalogue::resource(
        Quorvel::Products::ZEPH::FactoryCatalogue::patternResourceName(1));
    const auto* stream = static_cast<const juce::uint8*>(resource.getData());
    // A property as JUCE streams it: the name with its terminator, the length, a type byte and the
    // text. The length 7 covers the type byte and the six bytes of "2.PHC" with its terminator.
    const juce::uint8 property0[] = {0x30, 0x00, 0x01, 0x07, 0x05, '2', '.', 'P', 'H', 'C', 0x00};
    EXPECT_EQ(std::memcmp(stream + 18, property0, sizeof(property0)), 0);
}

TEST(FactoryPatterns, PatternSeventyEightCarriesTheValueMaskQuirk)
{
    const auto blocks = factoryBlocks(78);
    const auto& cowbell = blocks.getReference(4);
    const auto* b = static_cast<const juce::uint8*>(cowbell.getData());
    // The two masks read below end at byte 4.
    ASSERT_GE(cowbell.getSize(), 5u);
    EXPECT_EQ(stepsIn(b + 1, 2), (std::vector<int>{0}));
    EXPECT_EQ(stepsIn(b + 3, 2), (std::vector<int>{1, 5, 9, 13}));
    // Count byte, two masks of two bytes, four step values, five velocities for steps 0, 1, 5, 9
    // and 13, and three empty lanes: 17 bytes.
    EXPECT_EQ(cowbell.getSize(), 1u + 2 + 2 + 4 + 5 + 3);
}

TEST(FactoryPatterns, BlockTextsRoundTrip)
{
    juce::MemoryBlock empty;
    EXPECT_EQ(empty.toBase64Encoding(), "0.");
    juce::MemoryBlock decoded;
    // JUCE's own encoding, not standard Base64: the byte count, a dot, then six bits per
    // character. Two bytes are 16 bits and need three characters, which is why "2.PH" is refused
    // below.
    ASSERT_TRUE(decoded.fromBase64Encoding("2.PHC"));
    EXPECT_EQ(decoded, juce::MemoryBlock("\x10\x32", 2));
    ASSERT_TRUE(decoded.fromBase64Encoding("0."));
    EXPECT_TRUE(decoded.isEmpty());

    // A size in front that the text does not carry is refused before anything is reserved for it.
    EXPECT_FALSE(Quorvel::ZEPH::PatternPreset::decodeBlockText("999999999.abc", decoded));
    EXPECT_FALSE(Quorvel::ZEPH::PatternPreset::decodeBlockText("2.PH", decoded));
    EXPECT_FALSE(Quorvel::ZEPH::PatternPreset::decodeBlockText(".PHC", decoded));
    EXPECT_TRUE(Quorvel::ZEPH::PatternPreset::decodeBlockText("2.PHC", decoded));

    // A tree missing one block, or bytes that are no tree, give no blocks.
    auto blocks = factoryBlocks(2);
    auto tree = Quorvel::ZEPH::PatternPreset::toTree(blocks);
    // Properties are named by block number. Losing one empties the whole result instead of leaving
    // a gap that would shift the later blocks.
    tree.removeProperty("7", nullptr);
    EXPECT_TRUE(toBlocks(tree).isEmpty());
    EXPECT_TRUE(toBlocks("nonsense", 8).isEmpty());
}
