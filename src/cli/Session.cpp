#include "Session.h"
#include "Timeouts.h"

#include "Interruption.h"
#include "SessionKits.h"
#include "SessionUpload.h"

#include <devicelink/ZEPHDrum.h>
#include <platform/SettingsFolders.h>
#include <platform/StandaloneEngine.h>
#include <presets/FactoryCatalogue.h>
#include <presets/UploadRecord.h>
#include <toolkit/MessageLoop.h>
#include <toolkit/PrintableText.h>

#include <iostream>
#include <string>
#include <utility>

namespace Kitrestore
{
namespace
{
using Quorvel::Brisk::runMessageLoopUntil;
using Quorvel::Products::ZEPH::UploadResult;
using Quorvel::Products::ZEPH::ZEPHDrum;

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
    const bool listed = runMessageLoopUntil(listedOrInterrupted, Kitrestore::CommandLineTimeouts::commandLineSearchMs);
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
    const bool opened = runMessageLoopUntil(
        portsOpen, searchStopwatch.remainingMs(Kitrestore::CommandLineTimeouts::commandLineSearchMs));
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
            if (!waitSaid && answerStopwatch.elapsedMs() >=
                                 static_cast<juce::uint32>(Kitrestore::CommandLineTimeouts::commandLineQuietMs))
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
        Kitrestore::CommandLineTimeouts::commandLineAnswerMs);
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

/** What stands in the way of the upload's record (a settings folder that cannot be written, something else in the
    record's place, a damaged record the upload replaces) is said before its first message, with the way on should
    the upload fail. */
void warnOfTheRecord(const CommandLine& options)
{
    const auto file = settingsFolderFor(options).getChildFile(Quorvel::Products::ZEPH::UploadRecord::fileName);
    const auto problem = Quorvel::Products::ZEPH::UploadRecord::keepingProblem(file);
    if (problem.isEmpty())
        return;
    const std::string command = options.simulate ? "kitrestore-cli --simulate" : "kitrestore-cli";
    if (Quorvel::Products::ZEPH::UploadRecord::canBeKept(file))
        std::cerr << CommandLine::fitToWidth(problem) << std::endl;
    else
        std::cerr << CommandLine::fitToWidth(problem + ", so should it fail, " + command +
                                             " --from N restores from preset N.")
                  << std::endl;
}

/** A resume goes on the ports its record was made on: on others it may be another drum machine, whose slots the
    record knows nothing of. Said, and gone on only with --yes. */
bool resumesOnItsOwnPorts(const ZEPHDrum& processor, const CommandLine& options)
{
    Quorvel::Products::ZEPH::UploadRecord record;
    record.inputPort = options.recordedInput;
    record.outputPort = options.recordedOutput;
    const auto& input = processor.midiInputDeviceName;
    const auto& output = processor.midiOutputDeviceName;
    if (!options.resume || !record.ranOnOtherPorts(input, output))
        return true;
    std::cout << record.describeOtherPorts(input, output) << std::endl;
    if (options.assumeYes)
        return true;
    std::cerr << "Nothing was written. Give --yes to go on from the record on these ports, or --from N to choose."
              << std::endl;
    return false;
}

/** Reads the kits about to be replaced, asks, keeps the kits and writes: the factory presets, or the kept kits
    --restore-kits names. */
SessionOutcome writeToDevice(ZEPHDrum& processor, const CommandLine& options, Quorvel::Platform::HostTrace* trace,
                             const Confirmation& confirm)
{
    SessionOutcome outcome;
    // One upload at a time, whichever program starts it: held from before the first read to the upload's end.
    if (!processor.claimUploads())
    {
        std::cerr << CommandLine::fitToWidth(processor.describeUploadsHeld()) << std::endl;
        outcome.exitCode = anotherUpload;
        return outcome;
    }
    juce::File restoreFile;
    std::optional<Quorvel::Products::ZEPH::KitBackup> restoring;
    if (options.restoreKits && !(restoring = kitsToRestore(options, restoreFile)).has_value())
        return outcome;
    // Kits read from another drum machine's ports may be another drum machine's.
    if (restoring.has_value() && (!restoring->inputPort.equalsIgnoreCase(processor.midiInputDeviceName) ||
                                  !restoring->outputPort.equalsIgnoreCase(processor.midiOutputDeviceName)))
        std::cout << CommandLine::fitToWidth("These kits were read from a ZEPH Drum on the ports \"" +
                                             Quorvel::Brisk::printable(restoring->inputPort) + "\" and \"" +
                                             Quorvel::Brisk::printable(restoring->outputPort) +
                                             "\"; this one is on \"" +
                                             Quorvel::Brisk::printable(processor.midiInputDeviceName) + "\" and \"" +
                                             Quorvel::Brisk::printable(processor.midiOutputDeviceName) + "\".")
                  << std::endl;
    const auto slots = restoring.has_value()       ? restoring->slots()
                       : options.presets.isEmpty() ? Quorvel::Products::ZEPH::FactoryCatalogue::allPresets()
                                                   : options.presets;

    Quorvel::Products::ZEPH::KitsToKeep kept;
    if (options.backup)
        kept = readKitsToKeep(processor, slots);
    if (kept.reading == Quorvel::Products::ZEPH::KitsToKeep::Reading::stopped)
    {
        outcome.exitCode = Interruption::signalNumber() != 0 ? Interruption::exitStatus() : notDone;
        std::cout << "Nothing was written." << std::endl;
        return outcome;
    }
    const auto folder = processor.settingsFolder();
    kept.checkFolder(folder);
    const auto question = restoring.has_value() ? kept.restoreQuestion(*restoring, restoreFile, folder)
                                                : kept.uploadQuestion(slots, folder);
    const auto overwritten = juce::String(restoring.has_value() ? "kit slot" : "pattern and kit slot") +
                             (slots.size() == 1 ? " " : "s ") + CommandLine::describePresets(slots) +
                             " of the ZEPH Drum";
    // Unasked (--yes, or a trial), the loss is still said.
    if ((!confirm || options.assumeYes) && kept.cannotBeKept())
        std::cout << CommandLine::fitToWidth(kept.keeping(slots.size(), {}, folder)) << std::endl;
    if (confirm && !confirm(question, overwritten))
    {
        outcome.declined = true;
        return outcome;
    }
    if (kept.reading == Quorvel::Products::ZEPH::KitsToKeep::Reading::read && !keepKits(processor, kept))
        return outcome;

    if (!restoring.has_value())
        warnOfTheRecord(options);
    outcome.upload = runUpload(processor, options, trace, restoring.has_value() ? &*restoring : nullptr);
    outcome.uploaded = true;
    outcome.exitCode = outcome.upload.succeeded() ? success : uploadFailed;
    if (outcome.upload.wasStopped() && Interruption::signalNumber() != 0)
        outcome.exitCode = Interruption::exitStatus();
    printUploadResult(outcome.upload, options, restoreFile);
    return outcome;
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
        else if (resumesOnItsOwnPorts(processor, options))
        {
            outcome = writeToDevice(processor, options, trace, confirm);
        }
        else
        {
            outcome.declined = true;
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
