/*
 * Maps the bytes of a kit record to parameter identifiers and normalised values. forEachValue()
 * walks the two constant tables, types first, and calls apply for each entry before it returns;
 * offsets that appear in neither table are skipped.
 */
#include "KitRecord.h"

namespace Quorvel::ZEPH::KitRecord
{

const std::array<Field, 12>& typeFields()
{
    // Built once, on the first call; the reference returned stays valid until the program ends.
    static const std::array<Field, 12> fields{{
        {0, "Tom1Type"},
        {1, "Tom2Type"},
        {2, "RimType"},
        {3, "CowbellType"},
        {4, "RideType"},
        {5, "CymbalType"},
        {6, "Kick1Type"},
        {7, "Kick2Type"},
        {8, "SnareType"},
        {9, "CHType"},
        {10, "OHType"},
        {11, "ClapType"},
    }};
    return fields;
}

const std::array<Field, 45>& soundFields()
{
    static const std::array<Field, 45> fields{{
        {14, "Tom1Level"},   {15, "Tom1Tune"},     {16, "Tom1Decay"},   {18, "Tom2Level"},     {19, "Tom2Tune"},
        {20, "Tom2Decay"},   {22, "RimLevel"},     {23, "RimTune"},     {24, "RimDecay"},      {26, "CowbellLevel"},
        {27, "CowbellTune"}, {28, "CowbellDecay"}, {30, "RideLevel"},   {31, "RideTune"},      {32, "RideDecay"},
        {34, "CymbalLevel"}, {35, "CymbalTune"},   {36, "CymbalDecay"}, {38, "Kick1Level"},    {39, "Kick1Tune"},
        {40, "Kick1Snap"},   {41, "Kick1Decay"},   {42, "Kick1FMTune"}, {43, "Kick1FMAmount"}, {44, "Kick1Sweep"},
        {46, "Kick2Level"},  {47, "Kick2Tune"},    {48, "Kick2Snap"},   {49, "Kick2Decay"},    {51, "SnareLevel"},
        {52, "SnareTune"},   {53, "SnareSnap"},    {54, "SnareDecay"},  {55, "SnareLPF"},      {57, "CHLevel"},
        {58, "CHTune"},      {59, "CHDecay"},      {61, "OHLevel"},     {62, "OHTune"},        {63, "OHDecay"},
        {65, "ClapLevel"},   {66, "ClapTune"},     {67, "ClapDecay"},   {68, "Comp"},          {69, "Drive"},
    }};
    return fields;
}

void forEachValue(const std::uint8_t* record, const std::function<void(const char* parameterId, float value)>& apply)
{
    // Offsets from 6 up count from zero, hence the added 1: byte 2 at offset 6 becomes 3 / 5 =
    // 0.6, which deviceValueFor() turns back into 4 * 0.6 + 1 = 3.4, cut to 3.
    // normalisedForController() uses another scale, where type 3 is 0.5.
    for (const auto& field : typeFields())
        apply(field.parameterId, static_cast<float>(record[field.offset] + (field.offset >= 6 ? 1 : 0)) / 5.0f);
    for (const auto& field : soundFields())
        apply(field.parameterId, static_cast<float>(record[field.offset]) / 127.0f);
}

} // namespace Quorvel::ZEPH::KitRecord
