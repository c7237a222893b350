#include "CommandLine.h"

#include <presets/FactoryCatalogue.h>

#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace Kitrestore
{
namespace
{
/** The highest preset number, from the catalogue (the help and error texts spell it out as 100). */
constexpr int lastPreset = Quorvel::Products::ZEPH::FactoryCatalogue::numPresets;

bool parseNumber(const juce::String& text, int low, int high, int& result, bool hex = false)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || !trimmed.containsOnly(hex ? "0123456789abcdefABCDEFx" : "0123456789"))
        return false;
    const auto digits = trimmed.startsWithIgnoreCase("0x") ? trimmed.substring(2) : trimmed;
    // Twelve digits hold every int; more could wrap around into the range.
    if (digits.isEmpty() || digits.containsAnyOf("xX") || digits.length() > 12)
        return false;
    const auto value = hex ? digits.getHexValue64() : digits.getLargeIntValue();
    if (value < low || value > high)
        return false;
    result = static_cast<int>(value);
    return true;
}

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
};

Apply setFlag(bool CommandLine::*flag)
{
    return [flag](CommandLine& options, const juce::String&)
    {
        options.*flag = true;
        return juce::String();
    };
}

Apply setText(juce::String CommandLine::*text)
{
    return [text](CommandLine& options, const juce::String& value)
    {
        options.*text = value;
        return juce::String();
    };
}

Apply setNumber(int CommandLine::*number, int low, int high, const char* error)
{
    return [=](CommandLine& options, const juce::String& value)
    {
        return parseNumber(value, low, high, options.*number) ? juce::String() : juce::String(error);
    };
}

const juce::String oneChoice = "Give one of --from, --slots and --resume, once.";

/** Every option of the program, in the order of its help. */
const std::vector<Option>& allOptions()
{
    static const std::vector<Option> table{
        {"--in", nullptr, "NAME", Group::owner,
         "MIDI input of the drum machine (default \"ZEPH Drum\", any letter case)", setText(&CommandLine::inputName)},
        {"--out", nullptr, "NAME", Group::owner, "MIDI output of the drum machine (default \"ZEPH Drum\")",
         setText(&CommandLine::outputName)},
        {"--check", nullptr, nullptr, Group::owner, "find and identify the drum machine, write nothing",
         setFlag(&CommandLine::check)},
        {"--from", nullptr, "N", Group::owner, "restore presets N to 100 (to go on after a failed upload)",
         [](CommandLine& options, const juce::String& value)
         {
             int first = 0;
             if (!parseNumber(value, 1, lastPreset, first))
                 return juce::String("--from takes a preset number from 1 to 100.");
             if (!options.presets.isEmpty() || options.resume)
                 return oneChoice;
             for (int n = first; n <= lastPreset; ++n)
                 options.presets.add(n);
             return juce::String();
         }},
        {"--slots", nullptr, "LIST", Group::owner, "restore only these presets, each into its own slot, e.g. 1-10,37",
         [](CommandLine& options, const juce::String& value)
         {
             if (!options.presets.isEmpty() || options.resume)
                 return oneChoice;
             switch (CommandLine::parsePresetList(value, options.presets))
             {
             case CommandLine::ListProblem::none:
                 return juce::String();
             case CommandLine::ListProblem::rangeRunsDownward:
                 return "--slots " + value + ": a range runs upward, such as 2-5.";
             case CommandLine::ListProblem::notAList:
                 break;
             }
             return juce::String("--slots takes preset numbers from 1 to 100 and ranges, such as 1-10,37.");
         }},
        {"--resume", nullptr, nullptr, Group::owner, "go on from where the last failed upload stopped",
         [](CommandLine& options, const juce::String&)
         {
             const bool chosenAlready = !options.presets.isEmpty() || options.resume;
             options.resume = true;
             return chosenAlready ? oneChoice : juce::String();
         }},
        {"--retries", nullptr, "N", Group::owner,
         "store a preset that was not confirmed again, up to N times (default 2)",
         setNumber(&CommandLine::retries, 0, 10, "--retries takes a number from 0 to 10.")},
        {"--yes", "-y", nullptr, Group::owner, "overwrite the slots without asking (needed without a terminal)",
         setFlag(&CommandLine::assumeYes)},
        {"--trace", nullptr, "FILE", Group::owner, "write every SysEx message with the drum machine to FILE",
         setText(&CommandLine::tracePath)},
        {"--list-ports", nullptr, nullptr, Group::owner, "list the MIDI inputs and outputs and stop",
         setFlag(&CommandLine::listPorts)},
        {"--show-settings", nullptr, "FILE", Group::owner, "print what a saved Settings.xml holds and stop",
         setText(&CommandLine::settingsPath)},
        {"--version", nullptr, nullptr, Group::owner, "print the version and stop", setFlag(&CommandLine::showVersion)},
        {"--help", "-h", nullptr, Group::owner, "show this text", setFlag(&CommandLine::showHelp)},

        {"--simulate", nullptr, nullptr, Group::trying, "restore to a simulated ZEPH Drum instead of real ports",
         setFlag(&CommandLine::simulate)},
        {"--verify", nullptr, nullptr, Group::trying,
         "after the upload, check every slot of the simulated device (exit status 3\n"
         "when the upload said it succeeded but a slot does not hold its preset)",
         setFlag(&CommandLine::verify)},
        {"--sim-latency", nullptr, "MS", Group::trying, "the simulated device answers after MS milliseconds",
         setNumber(&CommandLine::simulatorLatencyMs, 0, 10000,
                   "--sim-latency takes a number of milliseconds from 0 to 10000.")},
        {"--sim-wire-rate", nullptr, "B", Group::trying,
         "the simulated link carries B bytes a second each way (3125 for DIN MIDI)",
         setNumber(&CommandLine::simulatorWireRate, 1, 10000000,
                   "--sim-wire-rate takes bytes a second, such as 3125 for a DIN MIDI cable.")},
        {"--sim-fail-at", nullptr, "N", Group::trying, "the simulated device goes silent from preset slot N on",
         setNumber(&CommandLine::simulatorFailAt, 1, lastPreset, "--sim-fail-at takes a preset number from 1 to 100.")},
        {"--sim-refuse", nullptr, "CMD", Group::trying,
         "the simulated device refuses command CMD (hexadecimal, e.g. 11)",
         [](CommandLine& options, const juce::String& value)
         {
             int command = 0;
             if (!parseNumber(value, 0, 0x7F, command, true))
                 return juce::String("--sim-refuse takes a command byte in hexadecimal, such as 11 or 28.");
             options.simulatorRefused.add(command);
             return juce::String();
         }},
        {"--sim-drop-once", nullptr, "N", Group::trying,
         "the simulated device ignores one request at preset N, then answers again",
         setNumber(&CommandLine::simulatorDropOnce, 1, lastPreset,
                   "--sim-drop-once takes a preset number from 1 to 100.")},
        {"--sim-ask", nullptr, nullptr, Group::trying,
         "ask before overwriting the simulated device's slots, as for a real drum machine",
         setFlag(&CommandLine::simulatorAsks)},
        {"--sim-active-sensing", nullptr, nullptr, Group::trying,
         "the simulated device sends active sensing every 300 ms", setFlag(&CommandLine::simulatorActiveSensing)},
        {"--sim-port-busy", nullptr, nullptr, Group::trying, "the simulated device's ports are held by another program",
         setFlag(&CommandLine::simulatorPortsHeld)},
        {"--sim-port-busy-for", nullptr, "S", Group::trying,
         "the simulated device's ports are held by another program for S seconds",
         setNumber(&CommandLine::simulatorPortsHeldSeconds, 1, 3600,
                   "--sim-port-busy-for takes a number of seconds from 1 to 3600.")},
        {"--sim-slow-send", nullptr, "MS", Group::trying,
         "each send to the simulated device takes MS milliseconds (a slow MIDI driver)",
         setNumber(&CommandLine::simulatorSendDelayMs, 1, 10000,
                   "--sim-slow-send takes a number of milliseconds from 1 to 10000.")},
        {"--sim-stuck-send", nullptr, "N", Group::trying,
         "the N-th send to the simulated device never completes (a stuck MIDI driver)",
         setNumber(&CommandLine::simulatorStuckSend, 1, 1000000,
                   "--sim-stuck-send takes a message number from 1 to 1000000.")},
        {"--sim-chaos", nullptr, "SEED", Group::trying,
         "the simulated device misbehaves at random, the same way for the same SEED;\n"
         "every fault it can show may occur: late, dropped, refused and lost replies,\n"
         "answers sent twice, the program's messages echoed back (a MIDI thru loop),\n"
         "garbage and cut-off SysEx, knobs turned (notices, start/stop, control\n"
         "changes), refused pattern blocks, wrong identity answers, unplugged ports\n"
         "and silent stretches; --trace records each fault as a \"#\" line",
         setNumber(&CommandLine::simulatorChaosSeed, 0, std::numeric_limits<int>::max(),
                   "--sim-chaos takes a seed, a whole number from 0 to 2147483647.")},
    };
    return table;
}

const Option* findOption(const juce::String& argument)
{
    for (const auto& option : allOptions())
        if (argument == option.name || (option.shortName != nullptr && argument == option.shortName))
            return &option;
    return nullptr;
}

/** The words of text in lines of at most width characters (a longer word stands on a line of its own). */
juce::StringArray wrap(const juce::String& text, int width)
{
    juce::StringArray lines;
    juce::String line;
    for (const auto& word : juce::StringArray::fromTokens(text, " \n", {}))
    {
        if (line.isNotEmpty() && line.length() + 1 + word.length() > width)
        {
            lines.add(line);
            line.clear();
        }
        line << (line.isEmpty() ? "" : " ") << word;
    }
    if (line.isNotEmpty())
        lines.add(line);
    return lines;
}

/** The help lines of one group: names and value in a column of their own, the text beside them, within the
    help's width. */
juce::String describeGroup(Group group)
{
    constexpr int textColumn = 24;
    juce::String text;
    for (const auto& option : allOptions())
    {
        if (option.group != group)
            continue;
        auto names = "  " + juce::String(option.name);
        if (option.shortName != nullptr)
            names << ", " << option.shortName;
        if (option.valueName != nullptr)
            names << " " << option.valueName;
        const auto indent = juce::String::repeatedString(" ", textColumn);
        auto lines = wrap(option.help, CommandLine::helpWidth - textColumn);
        if (names.length() >= textColumn - 1)
            text << names << "\n";
        else
            text << names.paddedRight(' ', textColumn) << lines[0] << "\n";
        for (int i = names.length() >= textColumn - 1 ? 0 : 1; i < lines.size(); ++i)
            text << indent << lines[i] << "\n";
    }
    return text;
}

/** Plain text within the help's width, ending in a new line. */
juce::String paragraph(const juce::String& text)
{
    return CommandLine::fitToWidth(text) + "\n";
}
} // namespace

CommandLine CommandLine::parse(int argc, const char* const* argv)
{
    CommandLine options;
    bool simulatorOption = false;
    juce::StringArray given;
    for (int i = 1; i < argc && options.error.isEmpty(); ++i)
    {
        // "--name=value" as well as "--name value", as GNU programs take them.
        juce::String argument(argv[i]);
        std::optional<juce::String> attached;
        if (argument.startsWith("--") && argument.containsChar('='))
        {
            attached = argument.fromFirstOccurrenceOf("=", false, false);
            argument = argument.upToFirstOccurrenceOf("=", false, false);
        }
        const auto* option = findOption(argument);
        if (option == nullptr)
        {
            options.error = "Unknown option " + argument + ".";
            break;
        }
        juce::String value;
        if (option->valueName == nullptr && attached.has_value())
        {
            options.error = argument + " takes no value.";
            break;
        }
        if (attached.has_value())
        {
            value = *attached;
        }
        else if (option->valueName != nullptr)
        {
            if (i + 1 >= argc)
            {
                options.error = argument + " needs a value.";
                break;
            }
            value = juce::String(argv[++i]);
        }
        options.error = option->apply(options, value);
        given.addIfNotAlreadyThere(option->name);
        simulatorOption =
            simulatorOption || (option->group == Group::trying && juce::String(option->name) != "--simulate");
    }
    if (options.error.isNotEmpty())
        return options;

    // --check writes nothing, so what only shapes an upload would be ignored without a word: refused instead.
    juce::StringArray uploadOnly;
    for (const auto* name : {"--from", "--slots", "--resume", "--retries", "--verify"})
        if (given.contains(name))
            uploadOnly.add(name);
    if (simulatorOption && !options.simulate)
        options.error = "--verify and the --sim- options work only with --simulate.";
    else if (options.check && !uploadOnly.isEmpty())
        options.error =
            "--check only looks at the device and does not go with " + uploadOnly.joinIntoString(" or ") + ".";
    if (options.inputName.isEmpty() || options.outputName.isEmpty())
        options.error = "Port names must not be empty.";
    return options;
}

CommandLine::ListProblem CommandLine::parsePresetList(const juce::String& text, juce::Array<int>& presets)
{
    juce::Array<int> chosen;
    for (const auto& item : juce::StringArray::fromTokens(text, ",", {}))
    {
        const auto dash = item.indexOfChar('-');
        const auto firstText = dash < 0 ? item : item.substring(0, dash);
        const auto lastText = dash < 0 ? item : item.substring(dash + 1);
        int first = 0, last = 0;
        if (!parseNumber(firstText, 1, lastPreset, first) || !parseNumber(lastText, 1, lastPreset, last))
            return ListProblem::notAList;
        if (last < first)
            return ListProblem::rangeRunsDownward;
        for (int n = first; n <= last; ++n)
            chosen.addIfNotAlreadyThere(n);
    }
    if (chosen.isEmpty())
        return ListProblem::notAList;
    chosen.sort();
    presets = chosen;
    return ListProblem::none;
}

juce::String CommandLine::fitToWidth(const juce::String& text)
{
    return wrap(text, helpWidth).joinIntoString("\n");
}

juce::String CommandLine::describePresets(const juce::Array<int>& presets)
{
    return Quorvel::Products::ZEPH::FactoryCatalogue::describe(presets);
}

juce::String CommandLine::helpText()
{
    return "kitrestore-cli: restores the factory patterns and kits of a ZEPH Drum.\n"
           "\n"
           "Usage: kitrestore-cli [options]\n"
           "\n" +
           describeGroup(Group::owner) +
           "\n"
           "Trying it without a drum machine:\n" +
           describeGroup(Group::trying) + "\n" +
           paragraph("Options that take a value take it as --name VALUE or --name=VALUE.") + "\n" +
           paragraph("Without --simulate, the program finds the drum machine, says which of its slots it will "
                     "overwrite and asks first; the slots of other presets are left alone.") +
           "\n" +
           paragraph("Exit status: 0 when every chosen preset was stored (or --check found the device); 1 when the "
                     "upload failed; 2 when nothing was written: the device was not found (no ports of that name "
                     "within 10 seconds, ports that could not be opened, or no answer to 36 probes), you answered "
                     "no, or the arguments are wrong; 3 when --verify found a slot without its preset after a "
                     "reported success; 130 or 143 when Ctrl-C or SIGTERM stopped the upload (what is still to "
                     "store is kept).");
}

} // namespace Kitrestore
