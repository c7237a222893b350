#include "Session.h"

#include "Interruption.h"
#include "ProgressPrinter.h"

#include <devicelink/ZEPHDrum.h>
#include <platform/SettingsFolders.h>
#include <platform/StandaloneEngine.h>
#include <toolkit/MessageLoop.h>

#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Kitrestore
{
namespace
{
using Quorvel::Brisk::runMessageLoopUntil;
using Quorvel::Products::ZEPH::UploadResult;
using Quorvel::Products::ZEPH::ZEPHDrum;

namespace Timeouts = Quorvel::ZEPH::Timeouts;

/** Which of the two ports is not listed, by name and direction. */
juce::String describeMissingPorts(const ZEPHDrum& processor, const CommandLine& options)
{
    const bool noInput = processor.findMidiDeviceIndex(options.inputName, true) < 0;
    const bool noOutput = processor.findMidiDeviceIndex(options.outputName, false) < 0;
    const auto in = "MIDI input named \"" + options.inputName + "\"";
    const auto out = "MIDI output named \"" + options.outputName + "\"";
    if (noInput && noOutput)
        return options.inputName == options.outputName
                   ? "No MIDI input or output named \"" + options.inputName + "\" was found."
                   : "No " + in + " and no " + out + " were found.";
    return "No " + (noInput ? in : out) + " was found.";
}

/** Waits for both of the device's ports to be listed; false, said, when they are not within the search's bound. */
bool portsListed(ZEPHDrum& processor, const CommandLine& options)
{
    auto listedOrInterrupted = [&]
    {
        if (Interruption::signalNumber() != 0)
            return true;
        return processor.findMidiDeviceIndex(options.inputName, true) >= 0 &&
               processor.findMidiDeviceIndex(options.outputName, false) >= 0;
    };
    const bool listed = runMessageLoopUntil(listedOrInterrupted, Timeouts::commandLineSearchMs);
    if (Interruption::signalNumber() != 0)
        return false;
    if (!listed)
    {
        std::cerr << describeMissingPorts(processor, options) << "\n"
                  << CommandLine::fitToWidth("Is the ZEPH Drum switched on and connected? kitrestore-cli --list-ports "
                                             "shows the ports this computer has; --in and --out pick others.")
                  << std::endl;
        return false;
    }
    return true;
}

/** Waits for the listed ports to open, within what is left of the search's bound; false, said, when they do not. */
bool portsOpened(ZEPHDrum& processor, const CommandLine& options, const Quorvel::Brisk::Stopwatch& searchStopwatch)
{
    // The poll opens listed ports at once; one that another program holds is tried again on a back-off, and the
    // search waits for it to be free up to its usual bound.
    bool heldSaid = false;
    auto portsOpen = [&]
    {
        if (processor.isDevicePortHeld() && !std::exchange(heldSaid, true))
            std::cout << "The ZEPH Drum's MIDI port is in use by another program; waiting for it to be free..."
                      << std::endl;
        return processor.isInputOpen() && processor.isOutputOpen();
    };
    const bool opened = runMessageLoopUntil(portsOpen, searchStopwatch.remainingMs(Timeouts::commandLineSearchMs));
    if (Interruption::signalNumber() != 0)
        return false;
    if (!opened)
    {
        const auto port = processor.isInputOpen() ? "output \"" + options.outputName : "input \"" + options.inputName;
        std::cerr << CommandLine::fitToWidth("The MIDI " + port +
                                             "\" is there but could not be opened; another program may be using "
                                             "it. Close the program that holds it (a DAW, a MIDI monitor, the "
                                             "maker's editor), then run kitrestore-cli again.")
                  << std::endl;
        return false;
    }
    return true;
}

/** Waits for the device to answer its probes; false, said, when it does not. */
bool deviceAnswered(ZEPHDrum& processor)
{
    // A device that is on answers its first probe at once. One that does not is said after a moment, and given up
    // within the command line's bound (the window keeps probing), or once a round of probes has gone unanswered.
    bool probing = false, roundFailed = false, waitSaid = false;
    const Quorvel::Brisk::Stopwatch answerStopwatch;
    runMessageLoopUntil(
        [&]
        {
            if (!waitSaid && answerStopwatch.elapsedMs() >= static_cast<juce::uint32>(Timeouts::commandLineQuietMs))
            {
                waitSaid = true;
                std::cout << CommandLine::fitToWidth("The ZEPH Drum's ports are there, but it has not answered "
                                                     "yet. Is it switched on?")
                          << std::endl;
            }
            const bool probeRunning = processor.isProbing();
            roundFailed = probing && !probeRunning && !processor.isDeviceIdentified();
            probing = probing || probeRunning;
            return Interruption::signalNumber() != 0 || roundFailed || processor.getStuckOutputCount() > 0 ||
                   (processor.isDeviceIdentified() && !processor.isAnnouncePending());
        },
        Timeouts::commandLineAnswerMs);
    if (Interruption::signalNumber() != 0)
        return false;
    if (processor.getStuckOutputCount() > 0)
    {
        // Reopening does not heal every driver: only a replug is sure to.
        std::cerr << CommandLine::fitToWidth("The MIDI driver stopped taking messages. Unplug the ZEPH Drum, plug it "
                                             "in again, then try again.")
                  << std::endl;
        return false;
    }
    if (roundFailed || !processor.isDeviceIdentified() || processor.isAnnouncePending())
    {
        std::cerr << "The ZEPH Drum did not answer on its MIDI ports." << std::endl;
        return false;
    }
    return true;
}

/** Finds the device: its ports listed, then open, then its answer to the probe; a step that fails says why. */
bool findDevice(ZEPHDrum& processor, const CommandLine& options)
{
    std::cout << "Looking for ZEPH Drum..." << std::endl;
    const Quorvel::Brisk::Stopwatch searchStopwatch;
    if (!portsListed(processor, options) || !portsOpened(processor, options, searchStopwatch) ||
        !deviceAnswered(processor))
        return false;
    std::cout << "ZEPH Drum found" << std::endl;
    return true;
}

/** What the identity told: whether the device runs, its pattern and its kit. */
void printIdentity(const ZEPHDrum& processor)
{
    std::cout << "  Input port:      " << processor.midiInputDeviceName << "\n"
              << "  Output port:     " << processor.midiOutputDeviceName << "\n"
              << "  Current kit:     " << processor.getMirror().getCurrentKit() << "\n"
              << "  Current pattern: " << processor.getMirror().getCurrentPattern() << "\n"
              << "  Sequencer:       " << (processor.isDeviceRunning() ? "running" : "stopped") << std::endl;
    std::cout << "Nothing was written to the device." << std::endl;
}

/** Runs the upload the options ask for, with its progress on standard output, and returns how it ended. */
UploadResult upload(ZEPHDrum& processor, const CommandLine& options, Quorvel::Platform::HostTrace* trace)
{
    ProgressPrinter printer;
    std::mutex lock;
    UploadResult result;
    std::atomic<bool> ended{false};
    // What the upload reported, in order, for the message thread to print: every step of the progress (none may be
    // skipped however fast presets are stored) and the retry lines.
    struct Report
    {
        std::optional<float> progress;
        std::string line;
    };
    std::vector<Report> reports{{0.0f, {}}}; // under lock
    processor.startUpload(
        [&](float progress)
        {
            const std::lock_guard<std::mutex> guard(lock);
            reports.push_back({progress, {}});
        },
        [&](const UploadResult& outcome)
        {
            {
                const std::lock_guard<std::mutex> guard(lock);
                result = outcome;
            }
            ended = true;
        },
        options.presets, options.retries,
        [&](const UploadResult& failure, int attempt)
        {
            const auto line = "Preset " + std::to_string(failure.failedPreset) + " was not confirmed at " +
                              failure.describeExchange().toStdString() + "; storing it again (" +
                              std::to_string(attempt) + " of " + std::to_string(options.retries) + ").";
            if (trace != nullptr)
                trace->note("retry: " + line);
            const std::lock_guard<std::mutex> guard(lock);
            reports.push_back({std::nullopt, line});
        });
    bool stopAsked = false;
    runMessageLoopUntil(
        [&]
        {
            // Ctrl-C or a termination signal: the upload stops at the exchange under way, and its record is kept.
            if (Interruption::signalNumber() != 0 && !std::exchange(stopAsked, true))
                processor.stopUpload(Interruption::stopCause());
            std::vector<Report> toPrint;
            {
                const std::lock_guard<std::mutex> guard(lock);
                toPrint.swap(reports);
            }
            for (const auto& report : toPrint)
            {
                if (report.progress.has_value())
                    printer.show(*report.progress);
                else
                    printer.say(report.line);
            }
            return ended.load() && !processor.isUploading();
        },
        Timeouts::commandLineUploadMs);
    printer.end();

    const std::lock_guard<std::mutex> guard(lock);
    return result;
}

/** How the upload ended, what is stored, and the way on. */
void printResult(const UploadResult& result, const CommandLine& options)
{
    // A trial's record is the trial's own: only a simulated run goes on from it.
    const std::string resume = options.simulate ? "kitrestore-cli --simulate --resume" : "kitrestore-cli --resume";
    if (result.succeeded())
    {
        std::cout << UploadResult::successText << std::endl;
        return;
    }

    // A failure goes where errors go; a stop asked for is no failure.
    auto& out = result.wasStopped() ? std::cout : std::cerr;
    if (!result.wasStopped())
        out << UploadResult::failureText << "\n" << result.describeFailure() << std::endl;
    if (result.storedPresets.isEmpty())
        out << "No preset was stored." << std::endl;
    else
        out << "Stored: " << (result.storedPresets.size() == 1 ? "preset " : "presets ")
            << CommandLine::describePresets(result.storedPresets) << "." << std::endl;
    if (result.recordNotSaved)
    {
        std::cerr << "The record of the presets still to store could not be written to the settings folder, so "
                     "--resume cannot go on from this upload."
                  << std::endl;
        return;
    }
    if (result.wasStopped() && result.stopCause != Quorvel::ZEPH::StopCause::closing)
        out << "Stopped at preset " << result.failedPreset << ". " << resume << " goes on from there." << std::endl;
    else if (!result.wasStopped())
        out << resume << " goes on from preset " << result.failedPreset << "." << std::endl;
}

/** A settings folder that cannot be written keeps no record of the upload: said before its first message, with
    the folder and the way on should the upload fail. */
void warnIfNoRecordCanBeKept(const CommandLine& options)
{
    const auto folder = settingsFolderFor(options);
    if (folder.createDirectory() && folder.hasWriteAccess())
        return;
    const std::string command = options.simulate ? "kitrestore-cli --simulate" : "kitrestore-cli";
    std::cerr << CommandLine::fitToWidth("The settings folder " + folder.getFullPathName() +
                                         " cannot be written: no record of this upload can be kept, so should it "
                                         "fail, " +
                                         command + " --from N restores from preset N.")
              << std::endl;
}

/** A resume goes on the ports its record was made on: on others it may be another drum machine, whose slots the
    record knows nothing of. Said, and gone on only with --yes. */
bool resumesOnItsOwnPorts(const ZEPHDrum& processor, const CommandLine& options)
{
    if (!options.resume || options.recordedInput.isEmpty())
        return true;
    const auto& input = processor.midiInputDeviceName;
    const auto& output = processor.midiOutputDeviceName;
    if (input.equalsIgnoreCase(options.recordedInput) && output.equalsIgnoreCase(options.recordedOutput))
        return true;
    std::cout << "The last upload ran on \"" << options.recordedInput << "\" and \"" << options.recordedOutput
              << "\"; this ZEPH Drum is on \"" << input << "\" and \"" << output << "\", and may be another one."
              << std::endl;
    if (options.assumeYes)
        return true;
    std::cerr << "Nothing was written. Give --yes to go on from the record on these ports, or --from N to choose."
              << std::endl;
    return false;
}

} // namespace

juce::File settingsFolderFor(const CommandLine& options)
{
    return options.simulate ? Quorvel::Platform::SettingsFolders::trial() : ZEPHDrum::defaultSettingsFolder();
}

SessionOutcome runSession(const CommandLine& options, Quorvel::Platform::MidiPortBackend& backend,
                          Quorvel::Platform::HostTrace* trace, const Confirmation& confirm)
{
    ZEPHDrum processor(backend, settingsFolderFor(options));
    if (trace != nullptr)
        trace->attach(processor.getWireTap());
    processor.midiInputDeviceName = options.inputName;
    processor.midiOutputDeviceName = options.outputName;

    // A headless restore never opens the sound card: the silent clock alone drives the link.
    auto engine = std::make_unique<Quorvel::Brisk::StandaloneEngine>(processor, nullptr, backend, true);
    processor.startDevicePoll();

    SessionOutcome outcome;
    const bool found = findDevice(processor, options);
    if (!found && Interruption::signalNumber() != 0)
        outcome.exitCode = Interruption::exitStatus();
    else if (found)
    {
        if (options.check)
        {
            printIdentity(processor);
            outcome.exitCode = success;
        }
        else if (!resumesOnItsOwnPorts(processor, options) || (confirm && !confirm()))
        {
            outcome.exitCode = notDone;
        }
        else
        {
            warnIfNoRecordCanBeKept(options);
            outcome.upload = upload(processor, options, trace);
            outcome.uploaded = true;
            outcome.exitCode = outcome.upload.succeeded() ? success : uploadFailed;
            if (outcome.upload.wasStopped() && Interruption::signalNumber() != 0)
                outcome.exitCode = Interruption::exitStatus();
            printResult(outcome.upload, options);
        }
    }

    engine.reset();
    processor.waitForTransfersToEnd();
    if (trace != nullptr)
    {
        if (outcome.uploaded && outcome.upload.surplusAnswers > 0)
            trace->note("answers that came twice, dropped: " + std::to_string(outcome.upload.surplusAnswers));
        if (outcome.uploaded && outcome.upload.lateRefusals > 0)
            trace->note("refusals that came late for a failed attempt, dropped: " +
                        std::to_string(outcome.upload.lateRefusals));
        if (outcome.uploaded && outcome.upload.wasStopped())
            trace->note("upload stopped at preset " + std::to_string(outcome.upload.failedPreset));
        else if (outcome.uploaded && !outcome.upload.succeeded())
            trace->note("upload failed at preset " + std::to_string(outcome.upload.failedPreset) + ", " +
                        outcome.upload.describeExchange().toStdString());
        trace->detach();
    }
    return outcome;
}

} // namespace Kitrestore
