/*
 * Holds the fixed parameter table and turns normalised values into display text. Each row ties an
 * identifier to a display name, a controller number, an integer range, a default and a text kind.
 * KitRecord names its fields by the same identifiers, so a rename has to be made in both. The text
 * code repeats the row ranges as plain multipliers, so a changed range needs its matching case
 * changed too.
 */
#include "KitParameterTable.h"

namespace Quorvel::ZEPH
{
namespace
{

constexpr float typeDefault = 0.008f;
using T = ParameterText;

// clang-format off
constexpr std::array<ParameterSpec, numKitParameters> table{ {
    { "Kick1Type",      "Kick 1 Type",      80, 1, 5,   typeDefault, T::number },
    { "Kick1Level",     "Kick 1 Level",     20, 0, 127, 1.0f, T::number },
    { "Kick1Tune",      "Kick 1 Tune",      21, 0, 127, 0.5f, T::number },
    { "Kick1Snap",      "Kick 1 Snap",      22, 0, 127, 0.5f, T::number },
    { "Kick1Decay",     "Kick 1 Decay",     23, 0, 127, 0.5f, T::number },
    { "Kick1FMTune",    "Kick 1 FM Tune",   24, 0, 127, 0.5f, T::number },
    { "Kick1FMAmount",  "Kick 1 FM Amount", 25, 0, 127, 0.5f, T::number },
    { "Kick1Sweep",     "Kick 1 Sweep",     26, 0, 127, 0.5f, T::number },
    { "Kick2Type",      "Kick 2 Type",      81, 1, 5,   typeDefault, T::number },
    { "Kick2Level",     "Kick 2 Level",     27, 0, 127, 1.0f, T::number },
    { "Kick2Tune",      "Kick 2 Tune",      28, 0, 127, 0.5f, T::number },
    { "Kick2Snap",      "Kick 2 Snap",      29, 0, 127, 0.5f, T::number },
    { "Kick2Decay",     "Kick 2 Decay",     30, 0, 127, 0.5f, T::number },
    { "SnareType",      "Snare Type",       82, 1, 5,   typeDefault, T::number },
    { "SnareLevel",     "Snare Level",      31, 0, 127, 1.0f, T::number },
    { "SnareTune",      "Snare Tune",       32, 0, 127, 0.5f, T::number },
    { "SnareSnap",      "Snare Snap",       33, 0, 127, 0.5f, T::number },
    { "SnareDecay",     "Snare Decay",      34, 0, 127, 0.5f, T::number },
    { "SnareLPF",       "Snare LPF",        35, 0, 127, 0.5f, T::number },
    { "CHType",         "CH Type",          84, 1, 5,   typeDefault, T::number },
    { "CHLevel",        "CH Level",         39, 0, 127, 1.0f, T::number },
    { "CHTune",         "CH Tune",          40, 0, 127, 0.5f, T::number },
    { "CHDecay",        "CH Decay",         41, 0, 127, 0.5f, T::number },
    { "OHType",         "OH Type",          85, 1, 5,   typeDefault, T::number },
    { "OHLevel",        "OH Level",         42, 0, 127, 1.0f, T::number },
    { "OHTune",         "OH Tune",          43, 0, 127, 0.5f, T::number },
    { "OHDecay",        "OH Decay",         44, 0, 127, 0.5f, T::number },
    { "ClapType",       "Clap Type",        83, 1, 5,   typeDefault, T::number },
    { "ClapLevel",      "Clap Level",       36, 0, 127, 1.0f, T::number },
    { "ClapTune",       "Clap Tune",        37, 0, 127, 0.5f, T::number },
    { "ClapDecay",      "Clap Decay",       38, 0, 127, 0.5f, T::number },
    { "RimType",        "Rim Type",         86, 1, 5,   typeDefault, T::number },
    { "RimLevel",       "Rim Level",        45, 0, 127, 1.0f, T::number },
    { "RimTune",        "Rim Tune",         46, 0, 127, 0.5f, T::number },
    { "RimDecay",       "Rim Decay",        47, 0, 127, 0.5f, T::number },
    { "Tom1Type",       "Tom 1 Type",       87, 1, 5,   typeDefault, T::number },
    { "Tom1Level",      "Tom 1 Level",      48, 0, 127, 1.0f, T::number },
    { "Tom1Tune",       "Tom 1 Tune",       49, 0, 127, 0.5f, T::number },
    { "Tom1Decay",      "Tom 1 Decay",      50, 0, 127, 0.5f, T::number },
    { "Tom2Type",       "Tom 2 Type",       88, 1, 5,   typeDefault, T::number },
    { "Tom2Level",      "Tom 2 Level",      51, 0, 127, 1.0f, T::number },
    { "Tom2Tune",       "Tom 2 Tune",       52, 0, 127, 0.5f, T::number },
    { "Tom2Decay",      "Tom 2 Decay",      53, 0, 127, 0.5f, T::number },
    { "CowbellType",    "Cowbell Type",     89, 1, 5,   typeDefault, T::number },
    { "CowbellLevel",   "Cowbell Level",    54, 0, 127, 1.0f, T::number },
    { "CowbellTune",    "Cowbell Tune",     55, 0, 127, 0.5f, T::number },
    { "CowbellDecay",   "Cowbell Decay",    56, 0, 127, 0.5f, T::number },
    { "CymbalType",     "Cymbal Type",      91, 1, 5,   typeDefault, T::number },
    { "CymbalLevel",    "Cymbal Level",     60, 0, 127, 1.0f, T::number },
    { "CymbalTune",     "Cymbal Tune",      61, 0, 127, 0.5f, T::number },
    { "CymbalDecay",    "Cymbal Decay",     62, 0, 127, 0.5f, T::number },
    { "RideType",       "Ride Type",        90, 1, 5,   typeDefault, T::number },
    { "RideLevel",      "Ride Level",       57, 0, 127, 1.0f, T::number },
    { "RideTune",       "Ride Tune",        58, 0, 127, 0.5f, T::number },
    { "RideDecay",      "Ride Decay",       59, 0, 127, 0.5f, T::number },
    { "Comp",           "Comp",             17, 0, 127, 1.0f, T::number },
    { "Drive",          "Drive",            18, 0, 127, 0.5f, T::number },
    { "Swing",          "Swing",             9, 50, 70, 0.5f, T::number },
    { "Division",       "Division",         12, 0, 127, 1.0f, T::number },
    { "Pattern Length", "Pattern Length",   13, 0, 63,  0.5f, T::steps },
    { "Song Length",    "Song Length",      -1, 1, 64,  0.5f, T::steps },
    { "Roll Enable",    "Roll Enable",      74, 0, 127, 1.0f, T::onOff },
    { "Roll Type",      "Roll Type",        73, 0, 7,   0.5f, T::roll },
    { "Stutter Enable", "Stutter Enable",   72, 0, 127, 0.5f, T::onOff },
    { "Stutter Type",   "Stutter Type",     70, 0, 9,   0.5f, T::oneBased9 },
    { "Stutter Amount", "Stutter Amount",   71, 0, 11,  0.5f, T::oneBased11 },
} };
// clang-format on

} // namespace

// Returns the constant array itself, which lives as long as the program, so callers may keep the
// reference. An extra row does not compile, but a missing one would leave a last row with null id
// and name, so numKitParameters and the rows must change together. A row inserted in the middle
// shifts the index of those after it.
const std::array<ParameterSpec, numKitParameters>& kitParameterTable()
{
    return table;
}

// For the counted kinds, scales x (expected in 0..1) by the span of the row's range and cuts off
// the fraction, as deviceValueFor() does, so the text changes where the device's integer does.
juce::String parameterText(ParameterText kind, float x)
{
    switch (kind)
    {
    // Pattern Length (0..63) and Song Length (1..64) both span 63, so one formula serves both: 0.5
    // gives 1 + 31 = 32, and 1.0 gives 64.
    case ParameterText::steps:
        return juce::String(1 + static_cast<int>(63.0f * x));
    // The threshold falls between controller values 63 (63 / 127 = 0.496, OFF) and 64 (0.504, ON).
    case ParameterText::onOff:
        return x >= 0.5f ? "ON" : "OFF";
    case ParameterText::roll:
    {
        static const char* const names[] = {"1/8", "1/8t", "1/16", "1/32", "F1", "F2", "F3", "F4"};
        // 0.5 gives 3.5, cut to 3, which is "1/32". The bounds check below turns an x such as 1.2
        // (index 8) into empty text instead of a read past the names.
        const auto index = static_cast<int>(7.0f * x);
        return juce::isPositiveAndBelow(index, 8) ? names[index] : "";
    }
    // The device's 0..9 is shown as 1..10: 0.5 is 4 there and 5 here.
    case ParameterText::oneBased9:
        return juce::String(1 + static_cast<int>(9.0f * x));
    // The same shift for 0..11, shown as 1..12.
    case ParameterText::oneBased11:
        return juce::String(1 + static_cast<int>(11.0f * x));
    // Plain numbers get no text here; ZEPHProcessorParameter::getText() formats them itself when
    // it has no text function.
    case ParameterText::number:
        break;
    }
    return {};
}

} // namespace Quorvel::ZEPH
