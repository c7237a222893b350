#include "CommandLine.h"

#include <presets/FactoryCatalogue.h>

#include <limits>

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

} // namespace

CommandLine CommandLine::parse(int argc, const char* const* argv)
{
    CommandLine options;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String argument(argv[i]);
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
        else if (argument == "--check")
            options.check = true;
        else if (argument == "--yes" || argument == "-y")
            options.assumeYes = true;
        else if (argument == "--sim-port-busy")
            options.simulatorPortsHeld = true;
        else if (argument == "--resume")
        {
            if (!options.presets.isEmpty() || options.resume)
                options.error = "Give one of --from, --slots and --resume, once.";
            options.resume = true;
        }
        else if (argument == "--from")
        {
            int first = 0;
            if (value(text) && !parseNumber(text, 1, lastPreset, first))
                options.error = "--from takes a preset number from 1 to 100.";
            else if (!options.presets.isEmpty() || options.resume)
                options.error = "Give one of --from, --slots and --resume, once.";
            else
                for (int n = first; n <= lastPreset; ++n)
                    options.presets.add(n);
        }
        else if (argument == "--slots")
        {
            if (value(text) && (!options.presets.isEmpty() || options.resume))
                options.error = "Give one of --from, --slots and --resume, once.";
            else if (options.error.isEmpty() && !parsePresetList(text, options.presets))
                options.error = "--slots takes preset numbers from 1 to 100 and ranges, such as 1-10,37.";
        }
        else if (argument == "--in")
            value(options.inputName);
        else if (argument == "--out")
            value(options.outputName);
        else if (argument == "--trace")
            value(options.tracePath);
        else if (argument == "--sim-latency")
        {
            if (value(text) && !parseNumber(text, 0, 10000, options.simulatorLatencyMs))
                options.error = "--sim-latency takes a number of milliseconds from 0 to 10000.";
        }
        else if (argument == "--sim-wire-rate")
        {
            if (value(text) && !parseNumber(text, 1, 10000000, options.simulatorWireRate))
                options.error = "--sim-wire-rate takes bytes a second, such as 3125 for a DIN MIDI cable.";
        }
        else if (argument == "--sim-fail-at")
        {
            if (value(text) && !parseNumber(text, 1, lastPreset, options.simulatorFailAt))
                options.error = "--sim-fail-at takes a preset number from 1 to 100.";
        }
        else if (argument == "--retries")
        {
            if (value(text) && !parseNumber(text, 0, 10, options.retries))
                options.error = "--retries takes a number from 0 to 10.";
        }
        else if (argument == "--sim-drop-once")
        {
            if (value(text) && !parseNumber(text, 1, lastPreset, options.simulatorDropOnce))
                options.error = "--sim-drop-once takes a preset number from 1 to 100.";
        }
        else if (argument == "--sim-port-busy-for")
        {
            if (value(text) && !parseNumber(text, 1, 3600, options.simulatorPortsHeldSeconds))
                options.error = "--sim-port-busy-for takes a number of seconds from 1 to 3600.";
        }
        else if (argument == "--sim-slow-send")
        {
            if (value(text) && !parseNumber(text, 1, 10000, options.simulatorSendDelayMs))
                options.error = "--sim-slow-send takes a number of milliseconds from 1 to 10000.";
        }
        else if (argument == "--sim-stuck-send")
        {
            if (value(text) && !parseNumber(text, 1, 1000000, options.simulatorStuckSend))
                options.error = "--sim-stuck-send takes a message number from 1 to 1000000.";
        }
        else if (argument == "--sim-chaos")
        {
            if (value(text) && !parseNumber(text, 0, std::numeric_limits<int>::max(), options.simulatorChaosSeed))
                options.error = "--sim-chaos takes a seed, a whole number from 0 to 2147483647.";
        }
        else if (argument == "--sim-refuse")
        {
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

    const bool simulatorOption = options.simulatorLatencyMs != 0 || options.simulatorWireRate != 0 ||
                                 options.simulatorFailAt != 0 || !options.simulatorRefused.isEmpty() ||
                                 options.verify || options.tracePath.isNotEmpty() || options.simulatorPortsHeld ||
                                 options.simulatorChaosSeed >= 0 || options.simulatorDropOnce != 0;
    if (simulatorOption && !options.simulate)
        options.error = "--verify, --trace and the --sim- options work only with --simulate.";
    if (options.inputName.isEmpty() || options.outputName.isEmpty())
        options.error = "Port names must not be empty.";
    return options;
}

bool CommandLine::parsePresetList(const juce::String& text, juce::Array<int>& presets)
{
    juce::Array<int> chosen;
    for (const auto& item : juce::StringArray::fromTokens(text, ",", {}))
    {
        const auto dash = item.indexOfChar('-');
        const auto firstText = dash < 0 ? item : item.substring(0, dash);
        const auto lastText = dash < 0 ? item : item.substring(dash + 1);
        int first = 0, last = 0;
        if (!parseNumber(firstText, 1, lastPreset, first) || !parseNumber(lastText, 1, lastPreset, last) ||
            last < first)
            return false;
        for (int n = first; n <= last; ++n)
            chosen.addIfNotAlreadyThere(n);
    }
    if (chosen.isEmpty())
        return false;
    chosen.sort();
    presets = chosen;
    return true;
}

juce::String CommandLine::describePresets(const juce::Array<int>& presets)
{
    return Quorvel::Products::ZEPH::FactoryCatalogue::describe(presets);
}

const char* CommandLine::helpText()
{
    return "kitrestore-cli: restores the factory patterns and kits of a ZEPH Drum.\n"
           "\n"
           "Usage: kitrestore-cli [options]\n"
           "\n"
           "  --in NAME          MIDI input of the drum machine (default \"ZEPH Drum\", any letter case)\n"
           "  --out NAME         MIDI output of the drum machine (default \"ZEPH Drum\")\n"
           "  --check            find and identify the drum machine, write nothing\n"
           "  --from N           restore presets N to 100 (to go on after a failed upload)\n"
           "  --slots LIST       restore only these presets, each into its own slot, e.g. 1-10,37\n"
           "  --resume           go on from where the last failed upload stopped\n"
           "  --retries N        store a preset that was not confirmed again, up to N times (default 2)\n"
           "  --yes              overwrite the slots without asking (needed without a terminal)\n"
           "  --list-ports       list the MIDI inputs and outputs and stop\n"
           "  --show-settings FILE  print what a saved Settings.xml holds and stop\n"
           "  --simulate         restore to a simulated ZEPH Drum instead of real ports\n"
           "  --sim-latency MS   the simulated device answers after MS milliseconds\n"
           "  --sim-wire-rate B  the simulated link carries B bytes a second each way (3125 for DIN MIDI)\n"
           "  --sim-fail-at N    the simulated device goes silent from preset slot N on\n"
           "  --sim-refuse CMD   the simulated device refuses command CMD (hexadecimal, e.g. 11)\n"
           "  --sim-drop-once N  the simulated device ignores one request at preset N, then answers again\n"
           "  --sim-port-busy-for S  the simulated device's ports are held by another program for S seconds\n"
           "  --sim-slow-send MS each send to the simulated device takes MS milliseconds (a slow MIDI driver)\n"
           "  --sim-stuck-send N the N-th send to the simulated device never completes (a stuck MIDI driver)\n"
           "  --sim-port-busy    the simulated device's ports are held by another program\n"
           "  --sim-chaos SEED   the simulated device misbehaves at random, the same way for the same SEED;\n"
           "                     every fault it can show may occur: late, dropped, refused and lost replies,\n"
           "                     answers sent twice, the program's messages echoed back (a MIDI thru loop),\n"
           "                     garbage and cut-off SysEx, knobs turned (notices, start/stop, control\n"
           "                     changes), refused pattern blocks, wrong identity answers, unplugged ports\n"
           "                     and silent stretches; --trace records each fault as a \"#\" line\n"
           "  --trace FILE       write every message between program and simulated device to FILE\n"
           "  --verify           after the upload, check every slot of the simulated device (exit status 3\n"
           "                     when the upload said it succeeded but a slot does not hold its preset)\n"
           "  --version          print the version and stop\n"
           "  --help             show this text\n"
           "\n"
           "Without --simulate, the program says which slots of the drum machine it will overwrite and asks\n"
           "first; the slots of other presets are left alone.\n"
           "\n"
           "Exit status: 0 when all chosen presets were stored (or --check found the device), 1 when the\n"
           "upload failed, 2 when the device was not found (no ports of that name within 10 seconds, ports\n"
           "that could not be opened, or no answer to 36 probes), the upload was not confirmed, or the\n"
           "arguments are wrong; 3 when --verify found a slot without its preset after a reported success.\n";
}

} // namespace Kitrestore
