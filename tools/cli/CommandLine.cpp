/*
 * Turns the program's arguments into a CommandLine in one pass from left to right. Each option
 * sets a field, and those with a value also consume the next argument. Mistakes are reported
 * through the error field, not by exceptions or exit codes: parsing stops at the first one and
 * returns what was gathered so far. Rules that span several options are checked after the loop,
 * because options may come in any order.
 */
#include "CommandLine.h"

namespace Kitrestore
{
namespace
{

// Accepts a whole number from low to high and writes result only on success, so a rejected text
// leaves the caller's default in place. Signs are not among the permitted characters, so negative
// numbers fail.
bool parseNumber(const juce::String& text, int low, int high, int& result, bool hex = false)
{
    // The characters are checked first because JUCE's conversions do not report trailing junk:
    // "12ms" would otherwise be read as 12.
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || !trimmed.containsOnly(hex ? "0123456789abcdefABCDEFx" : "0123456789"))
        return false;
    // Only hexadecimal text can still contain an x here. "0x28" becomes "28" and gives 40; a bare
    // "0x" leaves nothing and "1x2" keeps its x, so both are refused next.
    const auto digits = trimmed.startsWithIgnoreCase("0x") ? trimmed.substring(2) : trimmed;
    if (digits.isEmpty() || digits.containsAnyOf("xX"))
        return false;
    const auto value = hex ? digits.getHexValue32() : digits.getIntValue();
    if (value < low || value > high)
        return false;
    result = value;
    return true;
}

} // namespace

CommandLine CommandLine::parse(int argc, const char* const* argv)
{
    CommandLine options;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String argument(argv[i]);
        // Moves i on to the value, so the loop does not read it as an option. The next argument is
        // taken whatever it looks like, even with a leading dash.
        auto value = [&](juce::String& target)
        {
            if (i + 1 >= argc)
            {
                options.error = argument + " needs a value.";
                return false;
            }
            target = juce::String(argv[++i]);
            return true;
        };

        juce::String text;
        if (argument == "--help" || argument == "-h")
            options.showHelp = true;
        else if (argument == "--version")
            options.showVersion = true;
        else if (argument == "--show-settings")
            value(options.settingsPath);
        else if (argument == "--list-ports")
            options.listPorts = true;
        else if (argument == "--simulate")
            options.simulate = true;
        else if (argument == "--verify")
            options.verify = true;
        else if (argument == "--in")
            value(options.inputName);
        else if (argument == "--out")
            value(options.outputName);
        else if (argument == "--trace")
            value(options.tracePath);
        else if (argument == "--sim-latency")
        {
            // When the value is missing, value() returns false and parseNumber is skipped, which
            // keeps the "needs a value" message.
            if (value(text) && !parseNumber(text, 0, 10000, options.simulatorLatencyMs))
                options.error = "--sim-latency takes a number of milliseconds from 0 to 10000.";
        }
        else if (argument == "--sim-fail-at")
        {
            if (value(text) && !parseNumber(text, 1, 100, options.simulatorFailAt))
                options.error = "--sim-fail-at takes a preset number from 1 to 100.";
        }
        else if (argument == "--sim-refuse")
        {
            // Repeating the option adds further commands. The digits are hexadecimal with or
            // without 0x, so "11" means 17, and "80" is above 0x7F and refused.
            int command = 0;
            if (value(text) && !parseNumber(text, 0, 0x7F, command, true))
                options.error = "--sim-refuse takes a command byte in hexadecimal, such as 11 or 28.";
            options.simulatorRefused.add(command);
        }
        else
            options.error = "Unknown option " + argument + ".";

        if (options.error.isNotEmpty())
            return options;
    }

    // An option counts as used when its field differs from its default, so an explicit
    // --sim-latency 0 is the same as none.
    const bool simulatorOption = options.simulatorLatencyMs != 0 || options.simulatorFailAt != 0 ||
                                 !options.simulatorRefused.isEmpty() || options.verify ||
                                 options.tracePath.isNotEmpty();
    if (simulatorOption && !options.simulate)
        options.error = "--verify, --trace and the --sim- options work only with --simulate.";
    // Both names have defaults, so this takes an explicitly empty value such as --in "". Its
    // message replaces the one above if both apply.
    if (options.inputName.isEmpty() || options.outputName.isEmpty())
        options.error = "Port names must not be empty.";
    return options;
}

// The limits quoted here are plain text: the 10 seconds repeat the port wait in connectAndUpload,
// and the default names repeat the fields' initial values, so they must be changed together.
const char* CommandLine::helpText()
{
    return "kitrestore-cli: restores the factory patterns and kits of a ZEPH Drum.\n"
           "\n"
           "Usage: kitrestore-cli [options]\n"
           "\n"
           "  --in NAME          MIDI input of the drum machine (default \"ZEPH Drum\", any letter case)\n"
           "  --out NAME         MIDI output of the drum machine (default \"ZEPH Drum\")\n"
           "  --list-ports       list the MIDI inputs and outputs and stop\n"
           "  --show-settings FILE  print what a saved Settings.xml holds and stop\n"
           "  --simulate         restore to a simulated ZEPH Drum instead of real ports\n"
           "  --sim-latency MS   the simulated device answers after MS milliseconds\n"
           "  --sim-fail-at N    the simulated device goes silent from preset slot N on\n"
           "  --sim-refuse CMD   the simulated device refuses command CMD (hexadecimal, e.g. 11)\n"
           "  --trace FILE       write every message between program and simulated device to FILE\n"
           "  --verify           after the upload, check every slot of the simulated device\n"
           "  --version          print the version and stop\n"
           "  --help             show this text\n"
           "\n"
           "Exit status: 0 when all 100 presets were stored, 1 when the upload failed, 2 when the device\n"
           "was not found (no ports of that name within 10 seconds, or no answer to 36 probes) or the\n"
           "arguments are wrong.\n";
}

} // namespace Kitrestore
