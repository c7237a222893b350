/*
 * Produces a kit's 74-byte record and the style name listed beside it. Numbers 1 and 2 come from
 * fixed byte tables; from 3 on, the number picks a row of the voicing table, and the record is
 * drawn at random around that row's centre values. The generator is seeded from the kit number
 * alone, so a kit does not depend on which others are built. Its draws form one sequence, though:
 * adding, removing or reordering one changes what the later ones receive. The name and the record
 * pick their row by the same formula, which has to stay the same in both.
 */
#include "FactoryKits.h"

#include <algorithm>

namespace presetgen
{
namespace
{

const Bytes kit1{0x01, 0x01, 0x03, 0x03, 0x01, 0x04, 0x00, 0x01, 0x04, 0x00, 0x00, 0x02, 0x00, 0x00, 0x5b,
                 0x4c, 0x7f, 0x00, 0x4b, 0x00, 0x7f, 0x00, 0x7f, 0x40, 0x7f, 0x00, 0x52, 0x00, 0x03, 0x00,
                 0x63, 0x40, 0x7f, 0x00, 0x5f, 0x40, 0x7f, 0x00, 0x78, 0x43, 0x50, 0x35, 0x12, 0x6f, 0x48,
                 0x00, 0x5d, 0x2e, 0x3c, 0x7f, 0x00, 0x7f, 0x29, 0x3c, 0x0b, 0x7f, 0x00, 0x7f, 0x00, 0x2b,
                 0x00, 0x7f, 0x00, 0x7c, 0x00, 0x7f, 0x57, 0x30, 0x28, 0x0f, 0x00, 0x00, 0x64, 0x5f};

const Bytes kit2{0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x45,
                 0x40, 0x7f, 0x00, 0x3e, 0x40, 0x7f, 0x00, 0x19, 0x4b, 0x7f, 0x00, 0x40, 0x64, 0x18, 0x00,
                 0x45, 0x40, 0x7f, 0x00, 0x5b, 0x3f, 0x7f, 0x00, 0x78, 0x50, 0x4c, 0x1f, 0x08, 0x53, 0x43,
                 0x00, 0x70, 0x2d, 0x22, 0x2f, 0x00, 0x7f, 0x00, 0x3c, 0x3a, 0x7f, 0x00, 0x73, 0x50, 0x7f,
                 0x00, 0x72, 0x20, 0x40, 0x00, 0x44, 0x7f, 0x00, 0x28, 0x0f, 0x00, 0x00, 0x64, 0x5f};

/** How a style voices a kit: engine types, and centre values for tune, decay and the kick's character. */
struct Voicing
{
    const char* name;
    int type;        // preferred engine type 1..5
    int tune;        // centre of the tune values
    int decay;       // centre of the decay values
    int kickSweep;   // pitch sweep of Kick 1
    int comp, drive; // bus processing
};

// The row order is part of the output: kit n uses row (n - 3) % 16, so inserting or moving a row
// gives existing kit numbers another voicing and name.
const Voicing voicings[] = {
    {"Analog 808", 1, 58, 90, 70, 40, 12},   {"Punchy 909", 2, 66, 60, 45, 70, 30},
    {"Tight Funk", 3, 72, 42, 30, 55, 20},   {"Dusty Hip-Hop", 4, 52, 70, 50, 80, 45},
    {"Deep House", 2, 60, 75, 55, 50, 15},   {"Warehouse Techno", 5, 48, 55, 80, 95, 70},
    {"Breakbeat", 3, 70, 50, 35, 85, 50},    {"Latin Percussion", 4, 78, 45, 25, 35, 10},
    {"Industrial", 5, 40, 65, 90, 110, 110}, {"Minimal", 1, 64, 35, 40, 30, 5},
    {"Electro", 2, 56, 80, 95, 60, 35},      {"Lo-Fi Tape", 4, 50, 60, 45, 90, 80},
    {"Disco", 3, 68, 55, 40, 45, 18},        {"Trap", 1, 45, 110, 100, 75, 40},
    {"Afrobeat", 4, 74, 48, 30, 40, 22},     {"Drum and Bass", 3, 76, 38, 60, 100, 55},
};

} // namespace

std::string kitStyle(int number)
{
    if (number == 1)
        return "Studio Classic";
    if (number == 2)
        return "Clean Electronic";
    const auto& voicing = voicings[static_cast<size_t>(number - 3) % std::size(voicings)];
    // The suffix counts passes through the table: kit 3 is row 0 with 0 / 16 + 1, "Analog 808 1",
    // and kit 19 is row 0 again with 16 / 16 + 1, "Analog 808 2".
    return std::string(voicing.name) + " " + std::to_string((number - 3) / static_cast<int>(std::size(voicings)) + 1);
}

Bytes factoryKit(int number)
{
    if (number == 1)
        return kit1;
    if (number == 2)
        return kit2;

    const auto& v = voicings[static_cast<size_t>(number - 3) % std::size(voicings)];
    Dice dice(static_cast<std::uint32_t>(number) * 7919u);
    // Clamping to 0..127 lets the callers pass centres near or past the ends and still store the
    // result in a byte without loss; draws beyond an end pile up on it.
    auto around = [&](int centre, int spread)
    {
        return std::clamp(centre + dice.between(-spread, spread), 0, 127);
    };
    // At the ends of the range the preferred type is twice as likely: for 1 the draws 0, 1, 2
    // become 1, 1, 2.
    auto typeNear = [&](int preferred)
    {
        return std::clamp(preferred + dice.between(-1, 1), 1, 5);
    };

    // Offsets that nothing below writes stay zero: 12, 13, 70, 71 and the single bytes between the
    // voices, such as 17 and 45.
    Bytes record(74, 0);
    for (int offset = 0; offset < 6; ++offset)
        record[static_cast<size_t>(offset)] = static_cast<std::uint8_t>(typeNear(v.type));
    // These six bytes count from zero, so the same 1..5 choice is stored as 0..4.
    for (int offset = 6; offset < 12; ++offset)
        record[static_cast<size_t>(offset)] = static_cast<std::uint8_t>(typeNear(v.type) - 1);

    // Level, tune and decay of the six three-parameter voices that open the record.
    for (int group : {14, 18, 22, 26, 30, 34})
    {
        record[static_cast<size_t>(group)] = static_cast<std::uint8_t>(around(100, 20));
        record[static_cast<size_t>(group + 1)] = static_cast<std::uint8_t>(around(v.tune, 12));
        record[static_cast<size_t>(group + 2)] = static_cast<std::uint8_t>(around(v.decay, 15));
    }

    // Kick 1: level, tune, snap, decay, FM tune, FM amount, sweep.
    const int kick1[] = {around(120, 7), around(v.tune, 10), around(64, 25),         around(v.decay, 20),
                         around(40, 30), around(50, 40),     around(v.kickSweep, 10)};
    // The braces evaluate their draws from left to right, so the array order fixes both the
    // offsets, 38 to 44, and the random sequence.
    std::copy(std::begin(kick1), std::end(kick1), record.begin() + 38);
    // Kick 2: level, tune, snap, decay.
    const int kick2[] = {around(105, 15), around(v.tune + 6, 10), around(50, 25), around(v.decay - 10, 15)};
    std::copy(std::begin(kick2), std::end(kick2), record.begin() + 46);
    // Snare: level, tune, snap, decay, LPF.
    const int snare[] = {around(112, 12), around(v.tune, 12), around(70, 30), around(v.decay, 15), around(90, 30)};
    std::copy(std::begin(snare), std::end(snare), record.begin() + 51);
    // Closed hat, open hat, clap.
    for (int group : {57, 61, 65})
    {
        record[static_cast<size_t>(group)] = static_cast<std::uint8_t>(around(96, 20));
        record[static_cast<size_t>(group + 1)] = static_cast<std::uint8_t>(around(v.tune, 15));
        // The open hat rings longer than the other two. With a decay of 110 its centre is 130, so
        // draws of 118..142 end up as 118..127.
        record[static_cast<size_t>(group + 2)] =
            static_cast<std::uint8_t>(around(group == 61 ? v.decay + 20 : v.decay - 15, 12));
    }
    record[68] = static_cast<std::uint8_t>(around(v.comp, 8));
    // A drive centre of 5 can draw as low as -3, which the clamp turns into 0.
    record[69] = static_cast<std::uint8_t>(around(v.drive, 8));
    record[72] = 100;
    record[73] = 95;
    return record;
}

} // namespace presetgen
