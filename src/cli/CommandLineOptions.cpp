/*
 * Turns the text given with each command-line option into a field of CommandLine. allOptions()
 * holds one table whose rows pair an option's names and help with an Apply function. findOption()
 * looks a typed argument up there, and calling the found row's Apply stores the value or gives
 * back a sentence saying what is wrong, an empty string meaning success. Rows that take a single
 * number share parseNumber() for syntax and range. The three ways of choosing presets watch each
 * other through the presets and resume fields, so of two that clash the later one on the command
 * line reports it.
 */
#include "CommandLineOptions.h"

#include <limits>

namespace Kitrestore::CommandLineOptions
{
// Tests the characters, then the length, then the range, and writes result only after all three
// pass, so a field passed in directly keeps its default when the text is bad. No sign is among the
// accepted characters, so "-1" and "+5" are refused whatever low is, while " 42 " reads as 42
// because outer blanks are trimmed.
bool parseNumber(const juce::String& text, int low, int high, int& result, bool hex)
{
    const auto trimmed = text.trim();
    // For hexadecimal an x has to pass here, because the prefix is still in place; the test of
    // digits further down refuses an x left in any other position, as in "1x1".
    if (trimmed.isEmpty() || !trimmed.containsOnly(hex ? "0123456789abcdefABCDEFx" : "0123456789"))
        return false;
    // Decimal text with an x has already been refused, so this cuts a prefix from hexadecimal
    // only: "0x1F" leaves "1F", and a bare "0x" leaves nothing, which the next test turns down.
    const auto digits = trimmed.startsWithIgnoreCase("0x") ? trimmed.substring(2) : trimmed;
    // Twelve digits hold every int; more could wrap around into the range.
    if (digits.isEmpty() || digits.containsAnyOf("xX") || digits.length() > 12)
        return false;
    // The value stays 64 bits wide until its range is known. 4294967297 narrowed to a 32-bit int
    // would be 1 and pass for a preset number; compared at full width it is above high and is
    // refused.
    const auto value = hex ? digits.getHexValue64() : digits.getLargeIntValue();
    if (value < low || value > high)
        return false;
    // The cast loses nothing, since the value now lies between two ints.
    result = static_cast<int>(value);
    return true;
}

namespace
{
// Builds the handler of a switch. The member pointer picks the field when the table is built, and
// the object arrives with each call, so the table holds no reference to any one CommandLine. It
// can only turn a flag on, so flags that default to true need handlers of their own below.
Apply setFlag(bool CommandLine::*flag)
{
    return [flag](CommandLine& options, const juce::String&)
    {
        options.*flag = true;
        return juce::String();
    };
}

// This handler reports no error: it takes the value as it comes, an empty one included, and a
// repeated option replaces the earlier text.
Apply setText(juce::String CommandLine::*text)
{
    return [text](CommandLine& options, const juce::String& value)
    {
        options.*text = value;
        return juce::String();
    };
}

// Builds the handler of a number from low to high, both included. Several fields use 0 for "off"
// yet are given a low of 1 here, so typing that 0 is an error: "--sim-wire-rate 0" gets its
// message, and no limit is had by leaving the option out.
Apply setNumber(int CommandLine::*number, int low, int high, const char* error)
{
    // Captures the error pointer and not a copy of its text, so error must outlive the table; the
    // string literals passed in do. The String is built only when parsing fails.
    return [=](CommandLine& options, const juce::String& value)
    {
        return parseNumber(value, low, high, options.*number) ? juce::String() : juce::String(error);
    };
}

// Like setFlag(), but for a flag inside the nested simulatorKits. A pointer to a member of
// CommandLine cannot name a field of a struct it contains, hence the separate helper.
Apply setKitFlag(bool zephsim::KitFaultSettings::*flag)
{
    return [flag](CommandLine& options, const juce::String&)
    {
        options.simulatorKits.*flag = true;
        return juce::String();
    };
}

// The counterpart of setNumber() for simulatorKits. A refused value leaves the field as
// KitFaultSettings set it up, because parseNumber() writes only on success.
Apply setKitNumber(int zephsim::KitFaultSettings::*number, int low, int high, const char* error)
{
    return [=](CommandLine& options, const juce::String& value)
    {
        return parseNumber(value, low, high, options.simulatorKits.*number) ? juce::String() : juce::String(error);
    };
}

// Shared by the three handlers that choose presets, so the clash reads the same whichever option
// comes last. They use it without a capture, as it has static storage, but it must be constructed
// before any of them runs.
const juce::String oneChoice = "Give one of --from, --slots and --resume, once.";
} // namespace

// The row order is the order of the help, so a new option belongs beside its relatives and within
// its group.
const std::vector<Option>& allOptions()
{
    // Built on the first call and constant from then on, so the addresses findOption() hands out
    // stay valid until the program's static objects are destroyed.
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
             // Parsed into a local first, because presets is a list and must stay empty if the
             // number is bad.
             int first = 0;
             if (!parseNumber(value, 1, lastPreset, first))
                 return juce::String("--from takes a preset number from 1 to 100.");
             // A list that is not empty serves as the mark that --from or --slots was given
             // before. This works because a successful --from adds at least one number: even 100
             // adds itself.
             if (!options.presets.isEmpty() || options.resume)
                 return oneChoice;
             // Writes the range out in increasing order, as the presets field requires: 98 gives
             // 98, 99, 100. --from 1 therefore lists every preset by number, where giving no
             // option leaves the list empty.
             for (int n = first; n <= lastPreset; ++n)
                 options.presets.add(n);
             return juce::String();
         }},
        {"--slots", nullptr, "LIST", Group::owner, "restore only these presets, each into its own slot, e.g. 1-10,37",
         [](CommandLine& options, const juce::String& value)
         {
             // Tested before the list is read, so a second choice never reaches parsePresetList()
             // and the first one stays as it was.
             if (!options.presets.isEmpty() || options.resume)
                 return oneChoice;
             // There is no default label, so a compiler that warns about unhandled enumerators
             // will point here when ListProblem gains one.
             switch (CommandLine::parsePresetList(value, options.presets))
             {
             case CommandLine::ListProblem::none:
                 return juce::String();
             // Quotes the value, since a list may hold several ranges: 1-10,5-2 is shown whole
             // beside the rule it breaks.
             case CommandLine::ListProblem::rangeRunsDownward:
                 return "--slots " + value + ": a range runs upward, such as 2-5.";
             case CommandLine::ListProblem::notAList:
                 // Leaves the switch for the general message after it, which also gives the lambda
                 // a return on every path.
                 break;
             }
             return juce::String("--slots takes preset numbers from 1 to 100 and ranges, such as 1-10,37.");
         }},
        {"--resume", nullptr, nullptr, Group::owner, "go on from where the last failed upload stopped",
         [](CommandLine& options, const juce::String&)
         {
             // Must be read before the next line sets resume; afterwards the test would be true
             // each time and even a lone --resume would be refused.
             const bool chosenAlready = !options.presets.isEmpty() || options.resume;
             options.resume = true;
             return chosenAlready ? oneChoice : juce::String();
         }},
        {"--retries", nullptr, "N", Group::owner,
         "store a preset that was not confirmed again, up to N times (0 to 10, default 2)",
         setNumber(&CommandLine::retries, 0, 10, "--retries takes a number from 0 to 10.")},
        {"--no-read-back", nullptr, nullptr, Group::owner,
         "do not read the kits written back from the drum machine to check them",
         [](CommandLine& options, const juce::String&)
         {
             // setFlag() can only store true, and readBack starts out true, so this switch clears
             // it by hand.
             options.readBack = false;
             return juce::String();
         }},
        {"--no-backup", nullptr, nullptr, Group::owner,
         "do not read and keep the kits about to be replaced before writing",
         [](CommandLine& options, const juce::String&)
         {
             // Cleared by hand for the same reason as readBack.
             options.backup = false;
             return juce::String();
         }},
        {"--restore-kits", nullptr, "[FILE]", Group::owner,
         "write the kits kept before an earlier upload back into their slots (the latest\n"
         "kept file in the settings folder when no FILE is named)",
         [](CommandLine& options, const juce::String& value)
         {
             // Set apart from the path, because an empty path is a valid choice here and could not
             // show that the option was given at all.
             options.restoreKits = true;
             options.restoreKitsPath = value;
             return juce::String();
         },
         true},
        {"--yes", "-y", nullptr, Group::owner, "overwrite the slots without asking (needed without a terminal)",
         setFlag(&CommandLine::assumeYes)},
        {"--trace", nullptr, "FILE", Group::owner, "write every SysEx message with the drum machine to FILE",
         [](CommandLine& options, const juce::String& value)
         {
             // Unlike the setText() rows, this one refuses an empty value: an empty tracePath is
             // also the field's default, so the request for a trace would otherwise go unnoticed.
             options.tracePath = value;
             return value.isEmpty() ? juce::String("--trace takes a file name.") : juce::String();
         }},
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
        {"--sim-work", nullptr, "MS", Group::trying,
         "the simulated device works through one message at a time, MS milliseconds each",
         setNumber(&CommandLine::simulatorWorkMs, 0, 10000,
                   "--sim-work takes a number of milliseconds from 0 to 10000.")},
        {"--sim-modality-ahead", nullptr, nullptr, Group::trying,
         "the simulated device answers a modality request ahead of writes still being worked on",
         setFlag(&CommandLine::simulatorModalityAhead)},
        {"--sim-fail-at", nullptr, "N", Group::trying, "the simulated device goes silent from preset slot N on",
         setNumber(&CommandLine::simulatorFailAt, 1, lastPreset, "--sim-fail-at takes a preset number from 1 to 100.")},
        {"--sim-refuse", nullptr, "CMD", Group::trying,
         "the simulated device refuses command CMD (hexadecimal, e.g. 11)",
         [](CommandLine& options, const juce::String& value)
         {
             // Read as hexadecimal with or without the prefix: both "11" and "0x11" give 17. "80"
             // is 128, above 0x7F, and is refused.
             int command = 0;
             if (!parseNumber(value, 0, 0x7F, command, true))
                 return juce::String("--sim-refuse takes a command byte in hexadecimal, such as 11 or 28.");
             // Adds to the list and replaces nothing, so the option can be repeated to have
             // several commands refused in one run.
             options.simulatorRefused.add(command);
             return juce::String();
         }},
        {"--sim-drop-once", nullptr, "N", Group::trying,
         "the simulated device ignores one request at preset N, then answers again",
         setNumber(&CommandLine::simulatorDropOnce, 1, lastPreset,
                   "--sim-drop-once takes a preset number from 1 to 100.")},
        {"--sim-kit-not-stored", nullptr, "N", Group::trying,
         "the simulated device acknowledges kit writes into slot N and does not store them",
         setKitNumber(&zephsim::KitFaultSettings::notStoredSlot, 1, lastPreset,
                      "--sim-kit-not-stored takes a slot number from 1 to 100.")},
        {"--sim-memory-protect", nullptr, nullptr, Group::trying,
         "the simulated device acknowledges every kit write and stores none (a memory protect)",
         setKitFlag(&zephsim::KitFaultSettings::memoryProtect)},
        {"--sim-ignore-selection", nullptr, nullptr, Group::trying,
         "the simulated device plays no other kit when one is selected",
         setKitFlag(&zephsim::KitFaultSettings::selectionIgnored)},
        {"--sim-notice-after-selection", nullptr, nullptr, Group::trying,
         "the simulated device tells each kit selection with a kit-changed notice",
         setKitFlag(&zephsim::KitFaultSettings::noticeAfterSelection)},
        {"--sim-refuse-kit-reads", nullptr, "N", Group::trying,
         "the simulated device refuses the first N reads of the kit it plays",
         setKitNumber(&zephsim::KitFaultSettings::readsRefused, 1, 1000000,
                      "--sim-refuse-kit-reads takes a number from 1 to 1000000.")},
        {"--sim-unanswered-kit-reads", nullptr, "N", Group::trying,
         "the simulated device leaves the first N reads of the kit it plays unanswered",
         setKitNumber(&zephsim::KitFaultSettings::readsUnanswered, 1, 1000000,
                      "--sim-unanswered-kit-reads takes a number from 1 to 1000000.")},
        {"--sim-kit-load", nullptr, "MS", Group::trying,
         "the simulated device names a selected kit at once and plays it MS milliseconds later",
         setKitNumber(&zephsim::KitFaultSettings::loadMs, 1, 10000,
                      "--sim-kit-load takes a number of milliseconds from 1 to 10000.")},
        {"--sim-kit-load-spread", nullptr, "MS", Group::trying, "and up to MS milliseconds more, different each time",
         setKitNumber(&zephsim::KitFaultSettings::loadSpreadMs, 1, 10000,
                      "--sim-kit-load-spread takes a number of milliseconds from 1 to 10000.")},
        {"--sim-selectable-up-to", nullptr, "N", Group::trying, "the simulated device selects no kit slot above N",
         setKitNumber(&zephsim::KitFaultSettings::selectableUpTo, 1, lastPreset,
                      "--sim-selectable-up-to takes a slot number from 1 to 100.")},
        {"--sim-knob-turn", nullptr, "K", Group::trying,
         "someone turns the simulated device's kit knob after every K-th selection",
         setKitNumber(&zephsim::KitFaultSettings::knobTurnEvery, 1, 1000000,
                      "--sim-knob-turn takes a number from 1 to 1000000.")},
        {"--sim-unsaved-edit", nullptr, nullptr, Group::trying,
         "the simulated device plays an edit of its kit that is not stored in its slot",
         setKitFlag(&zephsim::KitFaultSettings::unsavedEdit)},
        {"--sim-one-kit", nullptr, nullptr, Group::trying, "the simulated device holds one kit in every slot",
         setKitFlag(&zephsim::KitFaultSettings::oneKitEverywhere)},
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
        {"--sim-report", nullptr, "FILE", Group::trying,
         "at the end, the simulated device writes a fingerprint of each slot to FILE\n"
         "(the reference against which kitrestore-sim names the factory presets)",
         setText(&CommandLine::simulatorReportPath)},
        {"--sim-chaos", nullptr, "SEED", Group::trying,
         "the simulated device misbehaves at random, the same way for the same SEED;\n"
         "every fault it can show may occur: late, dropped, refused and lost replies,\n"
         "answers sent twice, the program's messages echoed back (a MIDI thru loop),\n"
         "slow writes with modality requests answered ahead of them,\n"
         "garbage and cut-off SysEx, knobs turned (notices, start/stop, control\n"
         "changes), refused pattern blocks, wrong identity answers, unplugged ports\n"
         "and silent stretches; --trace records each fault as a \"#\" line",
         setNumber(&CommandLine::simulatorChaosSeed, 0, std::numeric_limits<int>::max(),
                   "--sim-chaos takes a seed, a whole number from 0 to 2147483647.")},
    };
    return table;
}

// Compares the whole argument, letter case included: "--sim" finds nothing although many names
// begin with it, and "--retries=3" is not split at the sign.
const Option* findOption(const juce::String& argument)
{
    // The loop must bind by reference, since the address of the element is returned; a copy would
    // be gone by then. The null test comes before the comparison because most options have no
    // short name.
    for (const auto& option : allOptions())
        if (argument == option.name || (option.shortName != nullptr && argument == option.shortName))
            return &option;
    return nullptr;
}

} // namespace Kitrestore::CommandLineOptions
