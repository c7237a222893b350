/*
 * Applies kit records to the mirror and reads the result back through the parameters. A record of
 * 74 bytes sets them without echoing anything to the device, while one of another length leaves
 * them alone. In both cases the kitChanged flag goes up, so that flag alone does not mean that
 * values changed.
 */
#include "support/RoutingHarness.h"

#include <devicedata/ZEPHProcessorParameter.h>
#include <presets/FactoryCatalogue.h>

#include <gtest/gtest.h>

using namespace Kitrestore::Testing;

namespace
{
int deviceValue(RoutingHarness& harness, const char* id)
{
    return harness.processor->findParameter(id)->deviceValue();
}
} // namespace

TEST(KitRecord, FactoryKitOneGivesItsParameterValuesWithoutSendingAnything)
{
    RoutingHarness harness;
    // Empties whatever was sent during setup, so the check at the end sees only what applying the
    // kit caused.
    harness.takeSent();
    const auto kit = Quorvel::Products::ZEPH::FactoryCatalogue::kit(1);
    harness.processor->getMirror().applyKitRecord(kit.getData(), kit.getSize());

    const std::pair<const char*, int> expected[] = {
        {"Tom1Type", 1},    {"Tom2Type", 1},     {"RimType", 3},         {"CowbellType", 3}, {"RideType", 1},
        {"CymbalType", 4},  {"Kick1Type", 1},    {"Kick2Type", 2},       {"SnareType", 5},   {"CHType", 1},
        {"OHType", 1},      {"ClapType", 3},     {"Kick1Level", 120},    {"Kick1Tune", 67},  {"Kick1Snap", 80},
        {"Kick1Decay", 53}, {"Kick1FMTune", 18}, {"Kick1FMAmount", 111}, {"Kick1Sweep", 72}, {"Comp", 40},
        {"Drive", 15},
    };
    for (const auto& [id, value] : expected)
        EXPECT_EQ(deviceValue(harness, id), value) << id;

    EXPECT_TRUE(harness.takeSent().empty());
    EXPECT_TRUE(harness.processor->getPanelFlags().kitChanged.load());
}

TEST(KitRecord, TypeEncodingsAtBothEnds)
{
    RoutingHarness harness;
    // All zeros, so Tom1Type shows the low end: a stored 0 becomes type 1, with the normalised
    // value 0.
    juce::MemoryBlock record(74, true);
    record[6] = 4; // Kick 1 type stored minus one
    harness.processor->getMirror().applyKitRecord(record.getData(), record.getSize());
    EXPECT_EQ(harness.processor->findParameter("Tom1Type")->getValue(), 0.0f);
    EXPECT_EQ(deviceValue(harness, "Tom1Type"), 1);
    EXPECT_EQ(harness.processor->findParameter("Tom1Type")->getText(0.0f, 4), "1");
    EXPECT_EQ(harness.processor->findParameter("Kick1Type")->getValue(), 1.0f);
    EXPECT_EQ(deviceValue(harness, "Kick1Type"), 5);
}

TEST(KitRecord, WrongLengthsChangeNoParameterButStillRaiseKitChanged)
{
    // One byte short, one byte long, and empty.
    for (size_t size : {73u, 75u, 0u})
    {
        // A new harness each round, so kitChanged cannot be left over from the size before.
        RoutingHarness harness;
        juce::MemoryBlock record(size, true);
        harness.processor->getMirror().applyKitRecord(record.getData(), record.getSize());
        // Still the default; had the zeros been read, the level would have dropped to 0.
        EXPECT_EQ(harness.processor->findParameter("Kick1Level")->getValue(), 1.0f);
        EXPECT_TRUE(harness.processor->getPanelFlags().kitChanged.load());
    }
}
