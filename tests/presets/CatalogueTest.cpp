#include <ZEPHResources.h>
#include <juce_core/juce_core.h>

#include <set>

#include <gtest/gtest.h>

namespace
{
int sizeOf(const char* name)
{
    int size = -1;
    const auto* data = ZEPHResources::getNamedResource(name, size);
    return data != nullptr ? size : (size == 0 ? 0 : -1);
}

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
    EXPECT_EQ(ZEPHResources::namedResourceListSize, 210);
    for (int n = 1; n <= 100; ++n)
    {
        const auto kit = "_" + juce::String(n) + "_zephdrp";
        const auto pattern = kit + "t";
        EXPECT_EQ(sizeOf(kit.toRawUTF8()), 74) << kit;
        EXPECT_GE(sizeOf(pattern.toRawUTF8()), 210) << pattern;
        EXPECT_LE(sizeOf(pattern.toRawUTF8()), 741) << pattern;
    }
    EXPECT_EQ(sizeOf("_100_zephdrpt"), 288);
    EXPECT_EQ(sizeOf("_53_zephdrpt"), 210);
    EXPECT_EQ(sizeOf("_44_zephdrpt"), 741);
}

TEST(Catalogue, UnknownNamesGiveNothing)
{
    for (const char* name : {"_0_zephdrp", "_101_zephdrp", "_1_zephdrp ", "", "RobotoLight"})
        EXPECT_EQ(sizeOf(name), 0) << '"' << name << '"';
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

    // All 210 names hash apart, so the hash alone selects the entry.
    std::set<juce::uint32> hashes;
    for (int i = 0; i < ZEPHResources::namedResourceListSize; ++i)
        hashes.insert(nameHash(ZEPHResources::namedResourceList[i]));
    EXPECT_EQ(hashes.size(), 210u);
}
