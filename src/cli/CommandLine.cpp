/*
 * Turns the program's arguments into a CommandLine and lays out its help, both from one table of
 * options. Parsing looks each argument up, passes its value to the option's own apply function and
 * stops at the first error; rules that span several options are checked after the loop, when all
 * of them are known. Errors travel as text in the result, and an empty text means success. The
 * option descriptions and the paragraphs of the help go through one shared word wrapper.
 */
#include "CommandLine.h"

#include "CommandLineOptions.h"

#include <presets/FactoryCatalogue.h>

#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace Kitrestore
{
namespace
{
using namespace CommandLineOptions;

/** The words of text in lines of at most width characters (a longer word stands on a line of its own). */
juce::StringArray wrap(const juce::String& text, int width)
{
    juce::StringArray lines;
    juce::String line;
    // New lines count as spaces here, so line breaks in the given text do not survive.
    for (const auto& word : juce::StringArray::fromTokens(text, " \n", {}))
    {
        // The 1 is the joining space: at width 10, words of 4 and 5 letters share a line (4 + 1 +
        // 5 = 10), while 4 and 6 do not. The check for an empty line keeps an overlong first word
        // from leaving a blank line above it.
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
        // At least two spaces must part the names from the text: 22 characters padded to 24 still
        // fit, but 23 would leave only one, so such names get a line of their own.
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
        // Holds a value even for "--name=", so an empty value is told apart from none at all.
        std::optional<juce::String> attached;
        if (argument.startsWith("--") && argument.containsChar('='))
        {
            // Splits at the first equals sign only, so "--name=a=b" gives the value "a=b".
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
            // Stepping i keeps the value from being read as an option in the next round. Whatever
            // follows is taken, even text that starts with dashes.
            value = juce::String(argv[++i]);
        }
        // A non-empty result ends the loop through its condition.
        options.error = option->apply(options, value);
        // Keeps the table's name rather than the typed one, so a short form counts the same in the
        // checks below.
        given.addIfNotAlreadyThere(option->name);
        // Only noted here and judged after the loop, so --simulate may also come after the options
        // that depend on it.
        simulatorOption =
            simulatorOption || (option->group == Group::trying && juce::String(option->name) != "--simulate");
    }
    // Leaves early so that the checks below cannot replace the first error.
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
    // Stands apart from the chain above, so its message replaces one set there.
    if (options.inputName.isEmpty() || options.outputName.isEmpty())
        options.error = "Port names must not be empty.";
    return options;
}

// Gathers the numbers in a local array and hands them over only at the end, so presets stays as it
// was unless the result is ListProblem::none. The list comes out ascending and without duplicates:
// "3-5,4,1" gives 1, 3, 4, 5.
CommandLine::ListProblem CommandLine::parsePresetList(const juce::String& text, juce::Array<int>& presets)
{
    juce::Array<int> chosen;
    for (const auto& item : juce::StringArray::fromTokens(text, ",", {}))
    {
        const auto dash = item.indexOfChar('-');
        // Without a dash both ends come from the same text, which makes a single number a range of
        // one.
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
    // Empty text has no items, so the loop is skipped and the call ends here.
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
    // A paragraph ends in one new line of its own; each further one added here makes the blank
    // line between two blocks.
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
           paragraph(
               "Exit status: 0 when every chosen preset was stored (or --check found the device); 1 when the "
               "upload failed; 2 when nothing was written: the device was not found (no ports of that name "
               "within 10 seconds, ports that could not be opened, or no answer to its probes within 10 "
               "seconds), you answered "
               "no, or the arguments are wrong; 3 when --verify found a slot without its preset after a "
               "reported success; 4 when the upload ended as it said but the --trace file could not be written all "
               "the way; 130 or 143 when Ctrl-C or SIGTERM stopped the upload (what is still to "
               "store is kept).");
}

} // namespace Kitrestore
