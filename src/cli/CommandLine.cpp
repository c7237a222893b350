/*
 * Turns the terminal program's arguments into a CommandLine value and builds its help text and
 * manual page. parse looks up each argument with findOption, hands the value to that option's own
 * apply, and then checks which options may stand together; a refusal is a text in error, which the
 * caller has to look at before using the rest. The help and the manual page both walk allOptions()
 * group by group, so names and explanations come from one table. Running text in the help passes
 * through wrap, for a fixed column or for the terminal's width.
 */
#include "CommandLine.h"

#include "CommandLineOptions.h"
#include "Console.h"

#include <platform/SettingsFolders.h>
#include <presets/FactoryCatalogue.h>
#include <presets/KitBackup.h>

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
    // A new line in text separates words just as a space does, so the text's own line breaks are
    // lost and the lines are filled afresh.
    for (const auto& word : juce::StringArray::fromTokens(text, " \n", {}))
    {
        // The 1 is the space before the word. At width 10, "aaaa" and "bbbb" share a line (4 + 1 +
        // 4 = 9), and "cc" starts the next (9 + 1 + 2 = 12). Without the test for an empty line, a
        // too long word at the start would put an empty line before itself.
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
        // The option table keeps to helpWidth whatever the terminal's width; paragraphs follow the
        // terminal through fitToWidth.
        auto lines = wrap(option.help, CommandLine::helpWidth - textColumn);
        // At least two spaces must part the names from the text: 22 characters still fit the
        // column of 24, while 23 or more get a line to themselves.
        if (names.length() >= textColumn - 1)
            text << names << "\n";
        else
            text << names.paddedRight(' ', textColumn) << lines[0] << "\n";
        // Starts at 0 when the names stand alone and no help has been written yet, and at 1 when
        // lines[0] already stands beside them.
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
    // Holds the table's names, not the arguments as typed, so the checks after the loop need to
    // know one spelling of each option.
    juce::StringArray given;
    for (int i = 1; i < argc && options.error.isEmpty(); ++i)
    {
        // "--name=value" as well as "--name value", as GNU programs take them.
        juce::String argument(argv[i]);
        std::optional<juce::String> attached;
        // Only the first "=" splits, so a value may contain more of them. "--from=" attaches an
        // empty value, which the optional keeps apart from no value at all.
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
        else if (option->valueOptional)
        {
            // The next argument is left alone when it begins with "-", as it is then taken for an
            // option; a value that begins so has to be attached with "=". Without a value, apply
            // gets an empty string.
            if (i + 1 < argc && !juce::String(argv[i + 1]).startsWith("-"))
                value = juce::String(argv[++i]);
        }
        else if (option->valueName != nullptr)
        {
            if (i + 1 >= argc)
            {
                options.error = argument + " needs a value.";
                break;
            }
            // A required value is taken whatever it begins with, and moving i on keeps it from
            // being read as an option.
            value = juce::String(argv[++i]);
        }
        // apply answers with an error text, empty when it took the value; anything else ends the
        // loop through its condition.
        options.error = option->apply(options, value);
        given.addIfNotAlreadyThere(option->name);
        simulatorOption =
            simulatorOption || (option->group == Group::trying && juce::String(option->name) != "--simulate");
    }
    // Returns before the combinations are checked, so that their messages cannot replace the one
    // about the argument that failed.
    if (options.error.isNotEmpty())
        return options;

    // --check writes nothing, so what only shapes an upload would be ignored without a word: refused instead.
    juce::StringArray uploadOnly;
    for (const auto* name :
         {"--from", "--slots", "--resume", "--retries", "--verify", "--restore-kits", "--no-backup", "--no-read-back"})
        if (given.contains(name))
            uploadOnly.add(name);
    if (simulatorOption && !options.simulate)
        options.error = "--verify and the --sim- options work only with --simulate.";
    else if (options.check && !uploadOnly.isEmpty())
        options.error =
            "--check only looks at the device and does not go with " + uploadOnly.joinIntoString(" or ") + ".";
    // Not chained to the checks above: when several combinations are refused, the last message set
    // is the one kept.
    if (options.restoreKits && (!options.presets.isEmpty() || options.resume))
        options.error = "--restore-kits writes a kept file's kits into their own slots, and does not go with --from, "
                        "--slots or --resume.";
    // This runs whether or not a port was named, so the default names must not be empty either.
    if (options.inputName.isEmpty() || options.outputName.isEmpty())
        options.error = "Port names must not be empty.";
    return options;
}

// Numbers count from 1 to lastPreset. "2-3,1,2" collects 2, 3 and 1, drops the second 2 and gives
// 1, 2, 3. presets is written only on success; after a problem it still holds what the caller had
// in it.
CommandLine::ListProblem CommandLine::parsePresetList(const juce::String& text, juce::Array<int>& presets)
{
    juce::Array<int> chosen;
    for (const auto& item : juce::StringArray::fromTokens(text, ",", {}))
    {
        const auto dash = item.indexOfChar('-');
        // A single number is read as a range from itself to itself, 4 as 4-4, so one loop serves
        // both forms.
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
    // Text without items ends here, so ListProblem::none means at least one preset.
    if (chosen.isEmpty())
        return ListProblem::notAList;
    chosen.sort();
    presets = chosen;
    return ListProblem::none;
}

juce::String CommandLine::fitToWidth(const juce::String& text)
{
    // As wide as the terminal, up to the help's width: a narrow one would otherwise break words.
    const auto terminal = Console::columns();
    // Zero or less from columns() means no usable width, and helpWidth is taken. A terminal of 12
    // columns still gets lines of 20; helpWidth must not be below 20, since jlimit needs its
    // limits in order.
    const int width = terminal > 0 ? juce::jlimit(20, helpWidth, terminal) : helpWidth;
    return wrap(text, width).joinIntoString("\n");
}

juce::String CommandLine::describePresets(const juce::Array<int>& presets)
{
    return Quorvel::Products::ZEPH::FactoryCatalogue::describe(presets);
}

juce::String CommandLine::helpText()
{
    // paragraph ends with one new line, so each further "\n" makes the blank line after it.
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
           paragraph("Before the first write it reads the kits in those slots from the drum machine and keeps them "
                     "in a file in the settings folder, beside the program's log; --restore-kits puts back the "
                     "latest kit of yours kept for each slot (a factory kit kept is not yours), and a file that "
                     "holds one is never removed (beyond " +
                     juce::String(Quorvel::Products::ZEPH::KitBackup::filesKept) +
                     " files, older others go). A drum machine's patterns cannot be read, so they cannot be kept. "
                     "After the last write it reads every kit written back to check it.") +
           "\n" +
           paragraph("Files: the settings (Settings.xml), the log (Kitrestore.log), the record of an upload that did "
                     "not finish (LastUpload.state) and the kept kits are in " +
                     Quorvel::Platform::SettingsFolders::deviceLinkLocation().getFullPathName() +
                     "; a --simulate run keeps its own in " +
                     Quorvel::Platform::SettingsFolders::trialLocation().getFullPathName() + ".") +
           "\n" + paragraph("Exit status: " + juce::String(exitStatusText));
}

juce::String CommandLine::manualPage(const juce::String& pageTemplate)
{
    // roff: a hyphen is written \-, and a line may not begin with a dot or a quote.
    const auto roff = [](const juce::String& text)
    {
        // Backslashes go first: the other way round, the one just put before a hyphen would be
        // escaped too, and "-" would end as "\e-" instead of "\-".
        auto escaped = text.replace("\\", "\\e").replace("-", "\\-");
        return escaped.startsWithChar('.') || escaped.startsWithChar('\'') ? "\\&" + escaped : escaped;
    };
    juce::String options;
    for (const auto group : {Group::owner, Group::trying})
    {
        if (group == Group::trying)
            options << ".SS Trying it without a drum machine\n";
        for (const auto& option : allOptions())
        {
            if (option.group != group)
                continue;
            auto names = roff(option.name);
            if (option.shortName != nullptr)
                names << ", " << roff(option.shortName);
            // The quotes make names and value one argument of .B. New lines in the help become
            // spaces because roff guards only the start of its text, and a later line could begin
            // with a dot.
            options << ".TP\n.B \"" << names << (option.valueName != nullptr ? " " + roff(option.valueName) : "")
                    << "\"\n"
                    << roff(juce::String(option.help).replace("\n", " ")) << "\n";
        }
    }
    // The first placeholder is matched together with its new line, so it must end its line in the
    // template; the options bring their own.
    return pageTemplate.replace("%OPTIONS%\n", options).replace("%EXIT_STATUS%", roff(exitStatusText));
}

} // namespace Kitrestore
