#pragma once

#include <presets/UploadPlan.h>

#include <KitFaultSettings.h>

#include <juce_core/juce_core.h>

namespace Kitrestore
{

/** The options of kitrestore-cli. */
struct CommandLine
{
    juce::String inputName{"ZEPH Drum"};
    juce::String outputName{"ZEPH Drum"};
    bool listPorts = false;
    bool simulate = false;
    int simulatorLatencyMs = 0;
    /** The simulated link's bytes a second each way; 0 = no limit. */
    int simulatorWireRate = 0;
    int simulatorFailAt = 0;
    juce::Array<int> simulatorRefused;
    /** The seed of the simulated device's random faults; -1 for none. */
    int simulatorChaosSeed = -1;
    juce::String tracePath;
    /** A settings file to print instead of restoring. */
    juce::String settingsPath;
    bool showVersion = false;
    bool verify = false;
    bool showHelp = false;
    /** Find and identify the device, write nothing. */
    bool check = false;
    /** Overwrite the slots of a real device without asking. */
    bool assumeYes = false;
    /** The simulated device's ports are listed but held by another program. */
    bool simulatorPortsHeld = false;
    /** How many times a preset that was not confirmed is stored again before the upload fails. */
    int retries = Quorvel::Products::ZEPH::UploadPlan::defaultRetries;
    /** Go on from where the last failed upload stopped, as its record in the settings folder says. */
    bool resume = false;
    /** Read every kit written back from the device once all are stored. */
    bool readBack = true;
    /** Read the kits about to be replaced and keep them in a file of the settings folder before writing. */
    bool backup = true;
    /** Write a kept file's kits back into their slots instead of the factory presets. */
    bool restoreKits = false;
    /** The kept file to write back; empty for the latest in the settings folder. */
    juce::String restoreKitsPath;
    /** The simulated device ignores one request at this preset, then answers as usual; 0 = never. */
    int simulatorDropOnce = 0;
    /** Each send to the simulated device takes this long (a slow MIDI driver). */
    int simulatorSendDelayMs = 0;
    /** The n-th send to the simulated device never completes (a stuck MIDI driver); 0 = none. */
    int simulatorStuckSend = 0;
    /** Ask before overwriting the simulated device's slots, as for a real one's. */
    bool simulatorAsks = false;
    /** The simulated device sends active sensing (FE) every 300 ms. */
    bool simulatorActiveSensing = false;
    /** The simulated ports are held by another program for this many seconds, then free; 0 = never held. */
    int simulatorPortsHeldSeconds = 0;
    /** The simulated device works through one message at a time, each taking this long; 0 = at once. */
    int simulatorWorkMs = 0;
    /** The simulated device answers modality requests ahead of writes it is still working through. */
    bool simulatorModalityAhead = false;
    /** What the simulated device does with kits. */
    zephsim::KitFaultSettings simulatorKits;
    /** Where the simulated device writes what each of its slots holds when the run ends; empty for nowhere. */
    juce::String simulatorReportPath;
    /** With --resume: the ports the record's upload ran on (input, output), to be checked against the device's. */
    juce::String recordedInput, recordedOutput;
    /** The presets to restore, each into its own slot, in increasing order; empty for all 100. */
    juce::Array<int> presets;
    /** One sentence saying what is wrong with the arguments; empty when they are fine. */
    juce::String error;

    /** The widest line of the help and of the hints the program prints. */
    static constexpr int helpWidth = 80;

    [[nodiscard]] static CommandLine parse(int argc, const char* const* argv);
    /** What is wrong with a preset list. */
    enum class ListProblem
    {
        none,
        notAList,
        rangeRunsDownward
    };
    /** Reads a preset list such as "1-10,37" into numbers in increasing order; presets is left alone when the text
        is not one. */
    [[nodiscard]] static ListProblem parsePresetList(const juce::String& text, juce::Array<int>& presets);
    /** The chosen presets for people: "1 to 100", "37", "1 to 10, 37". */
    [[nodiscard]] static juce::String describePresets(const juce::Array<int>& presets);
    /** text in lines no wider than the terminal (and helpWidth), broken between words; no new line at the end. */
    [[nodiscard]] static juce::String fitToWidth(const juce::String& text);
    /** The --help text, made from the option table that parse() reads, so the two cannot differ. */
    [[nodiscard]] static juce::String helpText();
    /** The manual page: pageTemplate with its "%OPTIONS%" line replaced by every option of the table, and
        "%EXIT_STATUS%" by the exit statuses, as --help says them. */
    [[nodiscard]] static juce::String manualPage(const juce::String& pageTemplate);
    /** What each exit status means, as --help and the manual page say it. */
    static constexpr const char* exitStatusText =
        "0 when every chosen preset was stored (or --check found the device); 1 when the upload failed; 2 when "
        "nothing was written: the device was not found (no ports of that name within 10 seconds, ports that could "
        "not be opened, or no answer to its probes within 10 seconds), you answered no, or the arguments are wrong; "
        "3 when --verify found a slot without its preset after a reported success; 4 when the upload ended as it "
        "said but the --trace file could not be written all the way; 5 when another upload or restore (another "
        "window or kitrestore-cli) held the drum machine and nothing was written; 130 or 143 when Ctrl-C or SIGTERM "
        "stopped the upload (what is still to store is kept).";
};

} // namespace Kitrestore
