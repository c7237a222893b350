/*
 * Turns the command line into a SimOptions and prints the help, both from one table, so a row
 * added there is parsed and documented together. Each row pairs an option's name and help with a
 * function that checks the text given and writes it into the options. Parsing goes from left to
 * right and stops at the first mistake with a message. A check on options that depend on each
 * other follows once all words are read.
 */
#include "SimOptions.h"

#include <ZephDrumModel.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

namespace zephsim
{

namespace
{
/** A whole number from low to high, or nothing. */
std::optional<long> number(const std::string& text, long low, long high, int base = 10)
{
    // strtol stops at the first character it cannot use, so end shows whether the whole text was a
    // number: "12x" leaves it at the x and is refused.
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, base);
    // Empty text also leaves end at a terminator, so it is tested on its own. A number too large
    // for long comes back as the nearest limit of long, which the range test refuses as long as
    // low and high lie inside those limits.
    if (text.empty() || *end != '\0' || value < low || value > high)
        return std::nullopt;
    return value;
}

// A number from 0 to 1, both included, or nothing.
std::optional<double> fraction(const std::string& text)
{
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The range test is written as a negation so that "nan", which strtod accepts, fails too: each
    // comparison with it is false.
    if (text.empty() || *end != '\0' || !(value >= 0.0 && value <= 1.0))
        return std::nullopt;
    return value;
}

// One row of the table, used by both parse() and usage().
struct Option
{
    // Compared with the whole word, so a form such as --in=NAME does not match.
    const char* name;
    const char* argument; // nullptr for a switch
    // Also ends the message about a bad value, so it reads as a phrase without a full stop.
    const char* help;
    /** Takes the argument; false when it is not valid. */
    std::function<bool(SimOptions&, const std::string&)> take;
};

// Makes a take function for a number kept directly in SimOptions. The bounds must fit an int,
// because the value is cast to one. A refused text leaves the field alone.
template <typename Field>
std::function<bool(SimOptions&, const std::string&)> whole(Field field, long low, long high)
{
    return [field, low, high](SimOptions& options, const std::string& text)
    {
        const auto value = number(text, low, high);
        if (value)
            options.*field = static_cast<int>(*value);
        return value.has_value();
    };
}

// Like whole(), for a field one level deeper: a pointer to a member of KitFaultSettings has to be
// applied to options.kits.
std::function<bool(SimOptions&, const std::string&)> kitNumber(int KitFaultSettings::*field, long low, long high)
{
    return [field, low, high](SimOptions& options, const std::string& text)
    {
        const auto value = number(text, low, high);
        if (value)
            options.kits.*field = static_cast<int>(*value);
        return value.has_value();
    };
}

// The text is ignored, as parse() passes an empty one for a switch. Nothing on the command line
// turns the field off again.
std::function<bool(SimOptions&, const std::string&)> kitSwitch(bool KitFaultSettings::*field)
{
    return [field](SimOptions& options, const std::string&)
    {
        options.kits.*field = true;
        return true;
    };
}

std::function<bool(SimOptions&, const std::string&)> text(std::string SimOptions::*field)
{
    return [field](SimOptions& options, const std::string& value)
    {
        options.*field = value;
        // Empty text is refused because an empty string in these fields stands for an option not
        // given: parse() tests the port names that way. The field is already overwritten by then,
        // but parse() drops the options on a refusal.
        return !value.empty();
    };
}

const std::vector<Option>& table()
{
    // Built on the first call and kept, so the pointers parse() takes into it stay valid. The
    // order of the rows is the order of the help.
    static const std::vector<Option> all{
        {"--name", "NAME", "make ports of its own named NAME (the default: \"ZEPH Drum\")",
         text(&SimOptions::portName)},
        {"--in", "NAME", "open the existing MIDI input NAME instead (needs --out)", text(&SimOptions::inputName)},
        {"--out", "NAME", "and answer on the existing MIDI output NAME", text(&SimOptions::outputName)},
        {"--latency", "MS", "answer each message MS milliseconds after it arrived",
         whole(&SimOptions::latencyMs, 0, 10000)},
        {"--wire-rate", "B", "pace each direction at B bytes a second (3125: a DIN cable)",
         whole(&SimOptions::wireRate, 0, 10000000)},
        {"--work", "MS", "work MS milliseconds on each message, one at a time", whole(&SimOptions::workMs, 0, 10000)},
        {"--modality-ahead", nullptr, "answer modality requests ahead of writes still being worked on",
         [](SimOptions& options, const std::string&)
         {
             // The assignment yields true, so this line both sets the field and reports success.
             return options.modalityAhead = true;
         }},
        {"--fail-at", "N", "go silent from the first write into slot N", whole(&SimOptions::failAtSlot, 1, numSlots)},
        {"--drop-once", "N", "ignore the first write into slot N", whole(&SimOptions::dropOnceAtSlot, 1, numSlots)},
        {"--kit-not-stored", "N", "acknowledge kit writes into slot N without storing them",
         kitNumber(&KitFaultSettings::notStoredSlot, 1, numSlots)},
        {"--memory-protect", nullptr, "acknowledge every kit write and store none (a memory protect)",
         kitSwitch(&KitFaultSettings::memoryProtect)},
        {"--ignore-selection", nullptr, "play no other kit when one is selected",
         kitSwitch(&KitFaultSettings::selectionIgnored)},
        {"--notice-after-selection", nullptr, "tell each kit selection with a kit-changed notice",
         kitSwitch(&KitFaultSettings::noticeAfterSelection)},
        {"--refuse-kit-reads", "N", "refuse the next N reads of the kit played (37 00 00)",
         kitNumber(&KitFaultSettings::readsRefused, 1, 1000000)},
        {"--unanswered-kit-reads", "N", "leave the next N reads of the kit played unanswered",
         kitNumber(&KitFaultSettings::readsUnanswered, 1, 1000000)},
        {"--kit-load", "MS", "name a selected kit at once and play it only MS milliseconds later",
         kitNumber(&KitFaultSettings::loadMs, 1, 10000)},
        {"--kit-load-spread", "MS", "and up to MS milliseconds more, different each time",
         kitNumber(&KitFaultSettings::loadSpreadMs, 1, 10000)},
        {"--selectable-up-to", "N", "select no kit slot above N",
         kitNumber(&KitFaultSettings::selectableUpTo, 1, numSlots)},
        {"--knob-turn", "K", "turn the kit knob to the next kit after every K-th selection",
         kitNumber(&KitFaultSettings::knobTurnEvery, 1, 1000000)},
        {"--unsaved-edit", nullptr, "play an edit of the kit that is not stored in its slot",
         kitSwitch(&KitFaultSettings::unsavedEdit)},
        {"--one-kit", nullptr, "hold one and the same kit in every slot",
         kitSwitch(&KitFaultSettings::oneKitEverywhere)},
        {"--refuse", "CMD", "refuse the command CMD (hexadecimal, such as 28)",
         [](SimOptions& options, const std::string& value)
         {
             // Read in base 16, so "28" means 0x28, which is 40. The upper bound is the largest
             // value of a seven-bit MIDI data byte.
             const auto command = number(value, 0, 0x7F, 16);
             // Each command is a key of its own in the map, so the option can be repeated to
             // refuse several.
             if (command)
                 options.refusedCommands[static_cast<int>(*command)] = 0x01;
             return command.has_value();
         }},
        {"--drop", "F", "lose a fraction F of the answers",
         [](SimOptions& options, const std::string& value)
         {
             const auto f = fraction(value);
             // The 0.0 only fills the field when the text is bad, and parse() then fails anyway.
             options.dropFraction = f.value_or(0.0);
             return f.has_value();
         }},
        {"--double", "F", "send one answer of a fraction F of the requests twice",
         [](SimOptions& options, const std::string& value)
         {
             const auto f = fraction(value);
             options.doubleFraction = f.value_or(0.0);
             return f.has_value();
         }},
        {"--chaos", "SEED", "misbehave at random, the same way for the same seed",
         [](SimOptions& options, const std::string& value)
         {
             const auto seed = number(value, 0, 2147483647);
             // The field is an optional because 0 is a valid seed and cannot stand for no chaos.
             if (seed)
                 options.chaosSeed = static_cast<std::uint32_t>(*seed);
             return seed.has_value();
         }},
        {"--trace", "FILE", "at the end, write every message both ways to FILE", text(&SimOptions::tracePath)},
        {"--report", "FILE", "at the end, write what each slot holds to FILE", text(&SimOptions::reportPath)},
        {"--factory", "FILE", "a report of a device holding the factory presets, to name them in --report",
         text(&SimOptions::factoryReportPath)},
        {"--idle-exit", "S", "end after S seconds without a message from the host",
         whole(&SimOptions::idleExitSeconds, 1, 86400)},
        {"--help", nullptr, "show this help",
         [](SimOptions& options, const std::string&)
         {
             // Only notes the wish: the words after it are still parsed, and a mistake among them
             // is reported in place of the help.
             return options.showHelp = true;
         }},
    };
    return all;
}
} // namespace

std::optional<SimOptions> SimOptions::parse(int argc, char** argv, std::string& error)
{
    // Starts from the defaults in the header, so an option not given keeps its default. One given
    // twice is taken twice, and for a plain field the later value stays.
    SimOptions options;
    for (int i = 1; i < argc; ++i)
    {
        const std::string given = argv[i];
        const Option* option = nullptr;
        for (const auto& candidate : table())
            if (given == candidate.name)
                option = &candidate;
        if (option == nullptr)
        {
            error = "Unknown option " + given + "; see --help.";
            return std::nullopt;
        }
        std::string value;
        if (option->argument != nullptr)
        {
            // Moves on to the value, so the loop does not read it as an option. The next word is
            // taken whatever it looks like: in "--in --out", the input's name becomes "--out".
            if (++i == argc)
            {
                error = given + " needs " + option->argument + ".";
                return std::nullopt;
            }
            value = argv[i];
        }
        // On a refusal the message joins the word, the value and the help, as in "--fail-at 0: go
        // silent from the first write into slot N."
        if (!option->take(options, value))
        {
            error = given + " " + value + ": " + option->help + ".";
            return std::nullopt;
        }
    }
    // True when exactly one of the two is empty. It is tested after the loop so that they may come
    // in either order.
    if (options.inputName.empty() != options.outputName.empty())
    {
        error = "--in and --out go together.";
        return std::nullopt;
    }
    return options;
}

std::string SimOptions::usage()
{
    std::string text = "kitrestore-sim: a simulated ZEPH Drum on real MIDI ports, for trying Kitrestore without the\n"
                       "drum machine. It answers as the device does until a signal ends it (SIGINT, SIGTERM), goes\n"
                       "silent on SIGUSR1 and answers again on SIGUSR2.\n\nOptions:\n";
    for (const auto& option : table())
    {
        std::string left =
            std::string("  ") + option.name + (option.argument ? std::string(" ") + option.argument : "");
        // Pads to 20 characters, or to two past the text when that is longer. The 8 characters of
        // "  --help" grow to 20, while the 26 of "  --unanswered-kit-reads N" grow to 28. A fixed
        // 20 would cut the long ones short.
        left.resize(std::max<size_t>(left.size() + 2, 20), ' ');
        text += left + option.help + "\n";
    }
    return text;
}

} // namespace zephsim
