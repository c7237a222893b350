#pragma once

#include "CommandLine.h"

#include <presets/FactoryCatalogue.h>

#include <functional>
#include <vector>

/** The program's options: their names, values, help texts and what each stores, in the order of the help. */
namespace Kitrestore::CommandLineOptions
{
/** The highest preset number, from the catalogue (the help and error texts spell it out as 100). */
inline constexpr int lastPreset = Quorvel::Products::ZEPH::FactoryCatalogue::numPresets;

/** Reads a whole number from low to high into result (as hexadecimal when hex, with or without 0x); false, with
    result untouched, for anything else. */
[[nodiscard]] bool parseNumber(const juce::String& text, int low, int high, int& result, bool hex = false);

/** Where an option's help stands: an owner's options first, then those for trying without a drum machine. */
enum class Group
{
    owner,
    trying
};

/** Stores an option's value; returns what is wrong with it, or nothing. */
using Apply = std::function<juce::String(CommandLine&, const juce::String& value)>;

/** One option: its names, its value's name (none for a switch), its help text and what it does. */
struct Option
{
    const char* name;
    const char* shortName; // or nullptr
    const char* valueName; // nullptr for a switch
    Group group;
    const char* help; // wrapped to the help's width
    Apply apply;
    /** The value may be left out: the next argument is taken only when it is no option. */
    bool valueOptional = false;
};

/** Every option of the program, in the order of its help. */
[[nodiscard]] const std::vector<Option>& allOptions();
/** The option named argument (long or short name), or null. */
[[nodiscard]] const Option* findOption(const juce::String& argument);
} // namespace Kitrestore::CommandLineOptions
