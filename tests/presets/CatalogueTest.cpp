/*
 * Checks the resources built into the program and the factory presets read from them. Resources
 * are looked up by name through getNamedResource(), which gives a pointer and a size, and sizeOf()
 * reduces that to one number for the tests. FactoryCatalogue builds the resource names from preset
 * numbers and compares stored data with a preset. nameHash() repeats the hash of the lookup, so
 * that a test can show that the lookup goes by that hash.
 */
#include <ZEPHResources.h>
#include <juce_core/juce_core.h>
#include <presets/FactoryCatalogue.h>

#include <set>

#include <gtest/gtest.h>

namespace
{
namespace FactoryCatalogue = Quorvel::Products::ZEPH::FactoryCatalogue;

// Gives 0 for an unknown name whose size was properly set to 0, and -1 if the lookup returned null
// but left another size behind. Starting at -1 is what makes an untouched size visible.
int sizeOf(const char* name)
{
    int size = -1;
    const auto* data = ZEPHResources::getNamedResource(name, size);
    return data != nullptr ? size : (size == 0 ? 0 : -1);
}

// Each step multiplies by 31 and adds the character, wrapping at 32 bits. The cast to signed char
// makes bytes above 0x7F count as negative on every platform, where plain char may differ.
juce::uint32 nameHash(const char* name)
{
    juce::uint32 hash = 0;
    for (const auto* c = name; *c != 0; ++c)
        hash = hash * 31 + static_cast<juce::uint32>(static_cast<signed char>(*c));
    return hash;
}
} // namespace

TEST(Catalogue, HoldsEveryKitAndPatternByName)
{
    // 210 is made up of 100 kits, 100 patterns and the ten fonts and images named further down.
    EXPECT_EQ(ZEPHResources::namedResourceListSize, 210);
    for (int n = 1; n <= FactoryCatalogue::numPresets; ++n)
    {
        const auto kit = FactoryCatalogue::kitResourceName(n);
        const auto pattern = FactoryCatalogue::patternResourceName(n);
        EXPECT_EQ(sizeOf(kit.toRawUTF8()), 74) << kit;
        EXPECT_GE(sizeOf(pattern.toRawUTF8()), 210) << pattern;
        EXPECT_LE(sizeOf(pattern.toRawUTF8()), 741) << pattern;
    }
    // Fixed names with their exact sizes, among them the smallest and the largest allowed above,
    // catch patterns filed under the wrong number, which the range check would let through.
    EXPECT_EQ(sizeOf("_100_zephdrpt"), 288);
    EXPECT_EQ(sizeOf("_53_zephdrpt"), 210);
    EXPECT_EQ(sizeOf("_44_zephdrpt"), 741);
}

TEST(Catalogue, UnknownNamesGiveNothing)
{
    for (const char* name : {"_0_zephdrp", "_101_zephdrp", "_1_zephdrp ", "", "RobotoLight"})
        EXPECT_EQ(sizeOf(name), 0) << '"' << name << '"';
    // Starts at a value other than 0, so that the 0 afterwards must have been written by the
    // lookup.
    int size = 5;
    EXPECT_EQ(ZEPHResources::getNamedResource(nullptr, size), nullptr);
    EXPECT_EQ(size, 0);
}

TEST(Catalogue, FontsAndImagesUnderTheirResourceNames)
{
    for (const char* name : {"RobotoRegular_ttf", "RobotoMedium_ttf", "RobotoBold_ttf", "RobotoLight_ttf",
                             "RobotoThin_ttf", "ElectrolizeRegular_ttf", "AppIcon_png", "quorvellogo_png",
                             "ZephAppIcon_FactoryPresets1_Squared_png", "ZephAppIcon_FactoryPresets2_Squared_png"})
        EXPECT_GT(sizeOf(name), 1000) << name;
}

TEST(Catalogue, LooksUpByTheThirtyOneMultiplierHash)
{
    EXPECT_EQ(nameHash("AppIcon_png"), 0x64070E84u);

    // "BQ" and "Ap" hash alike (66 * 31 + 81 = 65 * 31 + 112): a lookup by that hash alone finds the icon under
    // the other name too, which a lookup by any other hash, or by the name itself, would not.
    const char* twin = "BQpIcon_png";
    ASSERT_EQ(nameHash(twin), nameHash("AppIcon_png"));
    int iconSize = 0, twinSize = 0;
    const auto* icon = ZEPHResources::getNamedResource("AppIcon_png", iconSize);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(ZEPHResources::getNamedResource(twin, twinSize), icon);
    EXPECT_EQ(twinSize, iconSize);

    // All 210 names hash apart, so the hash alone selects the entry.
    std::set<juce::uint32> hashes;
    for (int i = 0; i < ZEPHResources::namedResourceListSize; ++i)
        hashes.insert(nameHash(ZEPHResources::namedResourceList[i]));
    EXPECT_EQ(hashes.size(), 210u);
}

TEST(Catalogue, SlotHoldsAPresetOnlyWithItsKitAndAllThirteenBlocks)
{
    const auto kit = FactoryCatalogue::kit(7);
    const auto blocks = FactoryCatalogue::patternBlocks(7);
    ASSERT_EQ(kit.getSize(), 74u);
    ASSERT_EQ(blocks.size(), 13);

    // A copy with its own bytes, so the original kit stays intact for the other cases. Flipping
    // the lowest bit changes the byte whatever its value, and index 73 is the last of 74, so a
    // comparison that stopped early would miss it.
    auto otherKit = kit;
    otherKit[73] = static_cast<char>(otherKit[73] ^ 1);
    auto otherBlock = blocks;
    otherBlock.getReference(0)[0] = static_cast<char>(otherBlock.getReference(0)[0] ^ 1);
    auto twelveBlocks = blocks;
    twelveBlocks.removeLast();

    // The case with number 101 passes empty data on purpose: if a missing preset also came back
    // empty, a plain comparison would find the two equal and report a preset that does not exist.
    const struct
    {
        const char* what;
        int n;
        juce::MemoryBlock kit;
        juce::Array<juce::MemoryBlock> blocks;
        bool holds;
    } cases[] = {
        {"factory preset 7", 7, kit, blocks, true},
        {"another preset's number", 8, kit, blocks, false},
        {"one kit byte changed", 7, otherKit, blocks, false},
        {"one pattern byte changed", 7, kit, otherBlock, false},
        {"a block missing", 7, kit, twelveBlocks, false},
        {"nothing stored", 7, {}, {}, false},
        {"no such preset", 101, {}, {}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FactoryCatalogue::holdsPreset(c.n, c.kit, c.blocks), c.holds) << c.what;
}
