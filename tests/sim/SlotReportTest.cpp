/*
 * Checks that a slot report can be written from one device, read back as a table from fingerprint
 * to slot number, and used to name the preset each slot of another device holds. A fingerprint
 * pairs a kit part with a pattern part, and both must belong to the same preset.
 */
#include <SlotReport.h>

#include <gtest/gtest.h>

using namespace zephsim;

namespace
{
/** Gives each slot of device content of its own: a kit of level n, a pattern of length n % 64 + 1. */
void number(ZephDrumModel& device)
{
    // Pattern lengths repeat after 64 slots (1 and 65 both get 2), but the kit level still tells
    // such slots apart.
    for (int slot = 1; slot <= numSlots; ++slot)
    {
        device.setKitSlot(slot, ZephDrumModel::defaultKit(slot));
        device.setPatternSlot(slot, ZephDrumModel::emptyPattern(slot % 64 + 1));
    }
}

std::string lineOf(const std::string& report, int slot)
{
    // The colon keeps slot 1 from finding slot 10 or 100. A slot missing from the report makes
    // substr throw.
    const auto start = report.find("slot " + std::to_string(slot) + ":");
    return report.substr(start, report.find('\n', start) - start);
}
} // namespace

TEST(SlotReport, NamesTheFactoryPresetEachSlotHoldsFromAReferenceDevicesReport)
{
    ZephDrumModel reference;
    number(reference);
    const auto factory = SlotReport::read(SlotReport::write(reference));
    // Equal fingerprints would share one entry, so the full size shows that each slot has its own.
    ASSERT_EQ(factory.size(), static_cast<size_t>(numSlots));

    ZephDrumModel device;
    number(device);
    device.setKitSlot(7, ZephDrumModel::defaultKit(8)); // slot 7 holds preset 8's kit
    device.setKitSlot(9, reference.kitSlot(10));        // and slot 9 all of preset 10
    device.setPatternSlot(9, reference.patternSlot(10));
    auto moved = reference.patternSlot(20); // a byte moved from one block to the next
    // The last byte is copied before pop_back removes it. The number of bytes stays the same; only
    // their split into blocks changes.
    moved[1].push_back(moved[0].back());
    moved[0].pop_back();
    device.setPatternSlot(20, moved);

    const auto report = SlotReport::write(device, factory);
    EXPECT_NE(lineOf(report, 1).find(" = factory preset 1"), std::string::npos) << lineOf(report, 1);
    EXPECT_NE(lineOf(report, 7).find(" = no factory preset"), std::string::npos) << lineOf(report, 7);
    EXPECT_NE(lineOf(report, 9).find(" = factory preset 10"), std::string::npos) << lineOf(report, 9);
    EXPECT_NE(lineOf(report, 20).find(" = no factory preset"), std::string::npos) << lineOf(report, 20);
    EXPECT_NE(lineOf(report, 100).find(" = factory preset 100"), std::string::npos) << lineOf(report, 100);
}

TEST(SlotReport, ReadsOnlySlotLines)
{
    // Just the first slot line is complete: "slot x" has no number and slot 4 lacks its pattern.
    // Fingerprints are read as hex, so ...ff gives 0xff.
    const auto prints = SlotReport::read("# a comment\nslot 3: kit 00000000000000ff pattern 0000000000000001\n"
                                         "slot x: kit 1 pattern 2\n\nslot 4: kit 12\n");
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_EQ(prints.begin()->first, (SlotReport::Fingerprint{0xff, 0x01}));
    EXPECT_EQ(prints.begin()->second, 3);
}
