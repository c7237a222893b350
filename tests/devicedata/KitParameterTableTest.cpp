/*
 * Pins the kit parameters first against a literal list of rows, then by rules that need no copy:
 * unique ids, ranges that survive a round trip, and record fields that name real parameters. A
 * parameter holds a normalised float; deviceValueFor scales it to the device's integers,
 * normalisedForController goes the other way, and getText makes the display text. The expected
 * integers fit minimum + x * (maximum - minimum) with the fraction dropped, so 0.5 over 0..127 is
 * 63.5 and gives 63. The last test sends a simulated device's kit record through the mirror and
 * reads the parameters back.
 */
#include "support/DeviceHarness.h"

#include <devicedata/KitParameterTable.h>
#include <devicedata/KitRecord.h>
#include <devicedata/ZEPHProcessorParameter.h>

#include <ZephDrumModel.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace Kitrestore::Testing;
using Quorvel::ZEPH::ZEPHProcessorParameter;

namespace
{

// What one parameter must report when freshly created. The order of the rows matters, since they
// are compared with the processor's list by index.
struct Row
{
    const char* id;
    const char* name;
    // A cc of -1 marks a parameter without a controller, here only Song Length. The range is in
    // device units, both ends included.
    int cc, minimum, maximum;
    // Normalised, from 0 to 1, and compared exactly with what the parameter returns.
    float defaultValue;
    // The default after scaling: Swing at 0.5 is 50 + 0.5 * 20 = 60, and Stutter Amount at 0.5 is
    // 5.5, cut to 5.
    int deviceValue;
    // The default as shown to the user, which can differ from deviceValue: Pattern Length runs
    // from 0 on the device but from 1 on screen, so 31 reads "32".
    const char* text;
};

// clang-format off
const Row rows[] = {
    { "Kick1Type", "Kick 1 Type", 80, 1, 5, 0.008f, 1, "1" },
    { "Kick1Level", "Kick 1 Level", 20, 0, 127, 1.0f, 127, "127" },
    { "Kick1Tune", "Kick 1 Tune", 21, 0, 127, 0.5f, 63, "63" },
    { "Kick1Snap", "Kick 1 Snap", 22, 0, 127, 0.5f, 63, "63" },
    { "Kick1Decay", "Kick 1 Decay", 23, 0, 127, 0.5f, 63, "63" },
    { "Kick1FMTune", "Kick 1 FM Tune", 24, 0, 127, 0.5f, 63, "63" },
    { "Kick1FMAmount", "Kick 1 FM Amount", 25, 0, 127, 0.5f, 63, "63" },
    { "Kick1Sweep", "Kick 1 Sweep", 26, 0, 127, 0.5f, 63, "63" },
    { "Kick2Type", "Kick 2 Type", 81, 1, 5, 0.008f, 1, "1" },
    { "Kick2Level", "Kick 2 Level", 27, 0, 127, 1.0f, 127, "127" },
    { "Kick2Tune", "Kick 2 Tune", 28, 0, 127, 0.5f, 63, "63" },
    { "Kick2Snap", "Kick 2 Snap", 29, 0, 127, 0.5f, 63, "63" },
    { "Kick2Decay", "Kick 2 Decay", 30, 0, 127, 0.5f, 63, "63" },
    { "SnareType", "Snare Type", 82, 1, 5, 0.008f, 1, "1" },
    { "SnareLevel", "Snare Level", 31, 0, 127, 1.0f, 127, "127" },
    { "SnareTune", "Snare Tune", 32, 0, 127, 0.5f, 63, "63" },
    { "SnareSnap", "Snare Snap", 33, 0, 127, 0.5f, 63, "63" },
    { "SnareDecay", "Snare Decay", 34, 0, 127, 0.5f, 63, "63" },
    { "SnareLPF", "Snare LPF", 35, 0, 127, 0.5f, 63, "63" },
    { "CHType", "CH Type", 84, 1, 5, 0.008f, 1, "1" },
    { "CHLevel", "CH Level", 39, 0, 127, 1.0f, 127, "127" },
    { "CHTune", "CH Tune", 40, 0, 127, 0.5f, 63, "63" },
    { "CHDecay", "CH Decay", 41, 0, 127, 0.5f, 63, "63" },
    { "OHType", "OH Type", 85, 1, 5, 0.008f, 1, "1" },
    { "OHLevel", "OH Level", 42, 0, 127, 1.0f, 127, "127" },
    { "OHTune", "OH Tune", 43, 0, 127, 0.5f, 63, "63" },
    { "OHDecay", "OH Decay", 44, 0, 127, 0.5f, 63, "63" },
    { "ClapType", "Clap Type", 83, 1, 5, 0.008f, 1, "1" },
    { "ClapLevel", "Clap Level", 36, 0, 127, 1.0f, 127, "127" },
    { "ClapTune", "Clap Tune", 37, 0, 127, 0.5f, 63, "63" },
    { "ClapDecay", "Clap Decay", 38, 0, 127, 0.5f, 63, "63" },
    { "RimType", "Rim Type", 86, 1, 5, 0.008f, 1, "1" },
    { "RimLevel", "Rim Level", 45, 0, 127, 1.0f, 127, "127" },
    { "RimTune", "Rim Tune", 46, 0, 127, 0.5f, 63, "63" },
    { "RimDecay", "Rim Decay", 47, 0, 127, 0.5f, 63, "63" },
    { "Tom1Type", "Tom 1 Type", 87, 1, 5, 0.008f, 1, "1" },
    { "Tom1Level", "Tom 1 Level", 48, 0, 127, 1.0f, 127, "127" },
    { "Tom1Tune", "Tom 1 Tune", 49, 0, 127, 0.5f, 63, "63" },
    { "Tom1Decay", "Tom 1 Decay", 50, 0, 127, 0.5f, 63, "63" },
    { "Tom2Type", "Tom 2 Type", 88, 1, 5, 0.008f, 1, "1" },
    { "Tom2Level", "Tom 2 Level", 51, 0, 127, 1.0f, 127, "127" },
    { "Tom2Tune", "Tom 2 Tune", 52, 0, 127, 0.5f, 63, "63" },
    { "Tom2Decay", "Tom 2 Decay", 53, 0, 127, 0.5f, 63, "63" },
    { "CowbellType", "Cowbell Type", 89, 1, 5, 0.008f, 1, "1" },
    { "CowbellLevel", "Cowbell Level", 54, 0, 127, 1.0f, 127, "127" },
    { "CowbellTune", "Cowbell Tune", 55, 0, 127, 0.5f, 63, "63" },
    { "CowbellDecay", "Cowbell Decay", 56, 0, 127, 0.5f, 63, "63" },
    { "CymbalType", "Cymbal Type", 91, 1, 5, 0.008f, 1, "1" },
    { "CymbalLevel", "Cymbal Level", 60, 0, 127, 1.0f, 127, "127" },
    { "CymbalTune", "Cymbal Tune", 61, 0, 127, 0.5f, 63, "63" },
    { "CymbalDecay", "Cymbal Decay", 62, 0, 127, 0.5f, 63, "63" },
    { "RideType", "Ride Type", 90, 1, 5, 0.008f, 1, "1" },
    { "RideLevel", "Ride Level", 57, 0, 127, 1.0f, 127, "127" },
    { "RideTune", "Ride Tune", 58, 0, 127, 0.5f, 63, "63" },
    { "RideDecay", "Ride Decay", 59, 0, 127, 0.5f, 63, "63" },
    { "Comp", "Comp", 17, 0, 127, 1.0f, 127, "127" },
    { "Drive", "Drive", 18, 0, 127, 0.5f, 63, "63" },
    { "Swing", "Swing", 9, 50, 70, 0.5f, 60, "60" },
    { "Division", "Division", 12, 0, 127, 1.0f, 127, "127" },
    { "Pattern Length", "Pattern Length", 13, 0, 63, 0.5f, 31, "32" },
    { "Song Length", "Song Length", -1, 1, 64, 0.5f, 32, "32" },
    { "Roll Enable", "Roll Enable", 74, 0, 127, 1.0f, 127, "ON" },
    { "Roll Type", "Roll Type", 73, 0, 7, 0.5f, 3, "1/32" },
    { "Stutter Enable", "Stutter Enable", 72, 0, 127, 0.5f, 63, "ON" },
    { "Stutter Type", "Stutter Type", 70, 0, 9, 0.5f, 4, "5" },
    { "Stutter Amount", "Stutter Amount", 71, 0, 11, 0.5f, 5, "6" },
};
// clang-format on

ZEPHProcessorParameter& parameter(DeviceHarness& harness, const char* id)
{
    // The parameter belongs to the harness's processor, so the returned reference is good only
    // while that harness lives.
    auto* found = harness.processor->findParameter(id);
    EXPECT_NE(found, nullptr) << id;
    return *found;
}

} // namespace

TEST(KitParameterTable, EveryRowInCreationOrder)
{
    DeviceHarness harness(false);
    const auto& list = harness.processor->getParameters();
    // Both sizes are fatal checks because the loop indexes the two lists with the same i.
    ASSERT_EQ(list.size(), 66);
    ASSERT_EQ(std::size(rows), 66u);

    for (int i = 0; i < 66; ++i)
    {
        const auto& row = rows[i];
        auto* p = dynamic_cast<ZEPHProcessorParameter*>(list[i]);
        ASSERT_NE(p, nullptr);
        SCOPED_TRACE(row.id);
        EXPECT_EQ(p->getParameterID(), row.id);
        // The length limit is ignored: asking for three characters still gives the full name, such
        // as "Kick 1 Type".
        EXPECT_EQ(p->getName(3), row.name);
        EXPECT_EQ(p->getControllerNumber(), row.cc);
        EXPECT_EQ(p->getMinimum(), row.minimum);
        EXPECT_EQ(p->getMaximum(), row.maximum);
        EXPECT_EQ(p->getDefaultValue(), row.defaultValue);
        // A new processor starts at its defaults, before any kit or pattern has been applied.
        EXPECT_EQ(p->getValue(), row.defaultValue);
        EXPECT_EQ(p->deviceValue(), row.deviceValue);
        EXPECT_EQ(p->getText(p->getValue(), 100), row.text);
        // Even the five-way type selectors present themselves as continuous, without a step count.
        EXPECT_EQ(p->getNumSteps(), -1);
        EXPECT_FALSE(p->isDiscrete());
        EXPECT_EQ(p->getLabel(), "");
        // Text is not parsed back into a value: a plain number that most ranges contain still
        // gives 0.
        EXPECT_EQ(p->getValueForText("12"), 0.0f);
        // The lookup must hand back the very object in the list, not an equal one.
        EXPECT_EQ(harness.processor->findParameter(row.id), p);
        if (row.cc >= 0)
        {
            EXPECT_EQ(harness.processor->findParameterByController(row.cc), p);
        }
    }
    EXPECT_EQ(harness.processor->findParameter("Nope"), nullptr);
    // No row uses controller 100, so the lookup must give null.
    EXPECT_EQ(harness.processor->findParameterByController(100), nullptr);
}

TEST(KitParameterTable, TextFunctions)
{
    DeviceHarness harness(false);
    // Mostly range ends and switching points. Roll Enable turns on at exactly 0.5, Roll Type at
    // 1/7 is the second of its eight choices, and 1.2 lies past the last choice and gives empty
    // text. Kick1Type at 0.6 is 1 + 0.6 * 4 = 3.4, shown as "3".
    const std::tuple<const char*, float, const char*> cases[] = {
        {"Pattern Length", 0.0f, "1"},   {"Pattern Length", 1.0f, "64"}, {"Song Length", 1.0f, "64"},
        {"Roll Enable", 0.49f, "OFF"},   {"Roll Enable", 0.5f, "ON"},    {"Roll Type", 0.0f, "1/8"},
        {"Roll Type", 1.0f / 7, "1/8t"}, {"Roll Type", 1.0f, "F4"},      {"Roll Type", 1.2f, ""},
        {"Stutter Type", 1.0f, "10"},    {"Stutter Amount", 0.0f, "1"},  {"Stutter Amount", 1.0f, "12"},
        {"Swing", 0.0f, "50"},           {"Swing", 1.0f, "70"},          {"Kick1Type", 0.6f, "3"},
    };
    for (const auto& [id, x, text] : cases)
        EXPECT_EQ(parameter(harness, id).getText(x, 10), text) << id << " at " << x;
}

TEST(KitParameterTable, DeviceValuesAndTheSwingFormula)
{
    DeviceHarness harness(false);
    EXPECT_EQ(parameter(harness, "Swing").deviceValueFor(0.5f), 60);
    EXPECT_EQ(parameter(harness, "Swing").deviceValueFor(1.0f), 70);
    // The device counts pattern length from 0, so 0..63 stands for 1 to 64 steps.
    EXPECT_EQ(parameter(harness, "Pattern Length").deviceValueFor(0.0f), 0);
    EXPECT_EQ(parameter(harness, "Pattern Length").deviceValueFor(1.0f), 63);
    // Fifths must also select the matching type although the scale runs from 1 to 5: 0.2 gives 1.8
    // and 0.8 gives 4.2, cut to 1 and 4.
    for (int v = 1; v <= 5; ++v)
    {
        auto& type = parameter(harness, "SnareType");
        EXPECT_EQ(type.deviceValueFor(static_cast<float>(v) / 5.0f), v);
        EXPECT_EQ(type.getText(static_cast<float>(v) / 5.0f, 4), juce::String(v));
    }
    // The result is not clamped: 0 lies below the minimum of 1, so (0 - 1) / (5 - 1) comes out
    // negative.
    EXPECT_EQ(parameter(harness, "Kick1Type").normalisedForController(0), -0.25f);
    EXPECT_FLOAT_EQ(parameter(harness, "Kick1Level").normalisedForController(100), 100.0f / 127.0f);
}

// The checks below do not restate the table: they hold for any table the device can work with, so a wrong row
// fails them even where the golden rows above were copied from the same mistake.

TEST(KitParameterTable, IdsNamesAndControllersAreEachUsedOnce)
{
    // String sets compare the characters, so two entries with equal text collide even if they are
    // separate literals; insert then returns false in second.
    std::set<std::string> ids, names;
    std::set<int> controllers;
    for (const auto& entry : Quorvel::ZEPH::kitParameterTable())
    {
        SCOPED_TRACE(entry.id);
        EXPECT_TRUE(ids.insert(entry.id).second);
        EXPECT_TRUE(names.insert(entry.name).second);
        if (entry.controller < 0)
            continue; // set by SysEx only
        EXPECT_TRUE(controllers.insert(entry.controller).second);
        // 120 to 127 are channel mode messages (all notes off, reset...), never a sound's knob.
        EXPECT_LT(entry.controller, 120);
    }
}

TEST(KitParameterTable, EveryDeviceValueInRangeComesBackUnchanged)
{
    DeviceHarness harness(false);
    for (auto* base : harness.processor->getParameters())
    {
        auto* p = dynamic_cast<ZEPHProcessorParameter*>(base);
        ASSERT_NE(p, nullptr);
        SCOPED_TRACE(p->getParameterID());
        // Scaling needs a span, so a range with a single value is refused before the conversions
        // are tried.
        ASSERT_LT(p->getMinimum(), p->getMaximum());
        EXPECT_GE(p->getDefaultValue(), 0.0f);
        EXPECT_LE(p->getDefaultValue(), 1.0f);
        // The ends must be reached exactly; a fraction lost at 1.0 would make the maximum
        // impossible to select.
        EXPECT_EQ(p->deviceValueFor(0.0f), p->getMinimum());
        EXPECT_EQ(p->deviceValueFor(1.0f), p->getMaximum());
        // A default may fall between two device values, as 0.5 often does, so only its scaled
        // result has to lie in the range.
        const auto defaultOnDevice = p->deviceValueFor(p->getDefaultValue());
        EXPECT_GE(defaultOnDevice, p->getMinimum());
        EXPECT_LE(defaultOnDevice, p->getMaximum());

        // A value the device reports by controller is sent back as the same value.
        if (p->getControllerNumber() >= 0)
            for (int v = p->getMinimum(); v <= p->getMaximum(); ++v)
                EXPECT_EQ(p->deviceValueFor(p->normalisedForController(v)), v) << "controller value " << v;
    }
}

TEST(KitParameterTable, EveryKitRecordFieldNamesATableParameterOnce)
{
    std::set<std::string> table, seen;
    for (const auto& entry : Quorvel::ZEPH::kitParameterTable())
        table.insert(entry.id);
    // Starts below zero so that a field at offset 0 passes. The strict comparison also rules out
    // two fields reading the same byte.
    int lastOffset = -1;
    for (const auto& field : Quorvel::ZEPH::KitRecord::soundFields())
    {
        EXPECT_GT(field.offset, lastOffset) << field.parameterId; // in offset order, inside the record
        EXPECT_LT(field.offset, Quorvel::ZEPH::KitRecord::size);
        lastOffset = field.offset;
        EXPECT_EQ(table.count(field.parameterId), 1u) << field.parameterId;
        EXPECT_TRUE(seen.insert(field.parameterId).second) << field.parameterId;
    }
    // Type fields go into the same seen set as the sound fields, so a parameter cannot be filled
    // from two places in the record. Their order is left unchecked.
    for (const auto& field : Quorvel::ZEPH::KitRecord::typeFields())
    {
        EXPECT_EQ(table.count(field.parameterId), 1u) << field.parameterId;
        EXPECT_TRUE(seen.insert(field.parameterId).second) << field.parameterId;
    }
}

TEST(KitParameterTable, TheSimulatedDevicesKitLandsInTheParametersItMeans)
{
    // The simulated device lays out its default kit from its own knowledge: each sound group opens with its level,
    // the group's other sounds at 64, every type 1, Comp 127 and Drive 64.
    DeviceHarness harness(false);
    // A level of 100 and sounds at 64 differ from the defaults of 127 and 63, so a level or knob
    // that the record never reached shows up as a failure.
    const auto record = zephsim::ZephDrumModel::defaultKit(100);
    harness.processor->getMirror().applyKitRecord(record.data(), record.size());

    // The ids come from the record's own field lists, so a field added there is checked here too,
    // while parameters outside the record, which keep their defaults, are left out.
    std::vector<juce::String> inRecord;
    for (const auto& field : Quorvel::ZEPH::KitRecord::typeFields())
        inRecord.emplace_back(field.parameterId);
    for (const auto& field : Quorvel::ZEPH::KitRecord::soundFields())
        inRecord.emplace_back(field.parameterId);
    for (const auto& id : inRecord)
    {
        // The suffixes are tried first and Comp is singled out; whatever remains, Drive included,
        // is expected at 64.
        const int expected = id.endsWith("Level") ? 100 : id.endsWith("Type") ? 1 : id == "Comp" ? 127 : 64;
        EXPECT_EQ(parameter(harness, id.toRawUTF8()).deviceValue(), expected) << id;
    }
}
