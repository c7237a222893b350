// kitrestore-cli: restores the ZEPH Drum's factory content without a window, with the same processor, engine,
// detection and uploader as the application.

#include "CommandLine.h"
#include "Console.h"
#include "Interruption.h"
#include "Session.h"
#include "TraceFile.h"
#include "TrialDevice.h"

#include <devicelink/ZEPHDrum.h>
#include <platform/JuceMidiPortBackend.h>
#include <platform/MidiSystem.h>
#include <platform/RunningMark.h>
#include <platform/SettingsFolders.h>
#include <platform/VirtualMidiPortBackend.h>
#include <presets/KitBackup.h>
#include <presets/UploadRecord.h>
#include <toolkit/OwnerOnly.h>
#include <toolkit/PrintableText.h>
#include <toolkit/SafeTreeReader.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace
{
using namespace Kitrestore;

/** The file --trace names, from the working folder. */
juce::File traceFile(const CommandLine& options)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile(options.tracePath);
}

void printPortList(const char* heading, const juce::StringArray& names)
{
    std::cout << heading << "\n";
    for (const auto& name : names)
        std::cout << "  " << Quorvel::Brisk::printable(name) << "\n";
    if (names.isEmpty())
        std::cout << "  (none)\n";
}

int listPorts(Quorvel::Platform::MidiPortBackend& backend)
{
    printPortList("MIDI inputs:", backend.getInputNames());
    printPortList("MIDI outputs:", backend.getOutputNames());
    return success;
}

/** Prints each property of a saved settings file as "name = value". */
int showSettings(const juce::File& file)
{
    using Reader = Quorvel::Brisk::SafeTreeReader;
    const auto tree = Reader::readFile(file, Reader::Values::plain);
    if (!tree.isValid())
    {
        std::cerr << "\"" << Quorvel::Brisk::printable(file.getFullPathName()) << "\" is not a readable settings file."
                  << std::endl;
        return notDone;
    }
    std::cout << tree.getType().toString() << "\n";
    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName(i);
        const auto& value = tree[name];
        // Text with its control characters written out; numbers only when finite (a NaN has no text that means
        // anything).
        const auto shown = value.isString()                            ? Quorvel::Brisk::printable(value.toString())
                           : std::isfinite(static_cast<double>(value)) ? value.toString()
                                                                       : juce::String("(not a number)");
        std::cout << "  " << Quorvel::Brisk::printable(name.toString()) << " = " << shown << "\n";
    }
    return success;
}

/**
    A real drum machine's slots hold its owner's own patterns and kits: before any of them is overwritten, the
    user says so, on a terminal or with --yes.
*/
bool confirmOverwrite(const CommandLine& options, const juce::String& question, const juce::String& what)
{
    if (options.assumeYes)
        return true;
    if (!Console::canAsk())
    {
        std::cerr << CommandLine::fitToWidth("kitrestore-cli would overwrite " + what +
                                             ", and there is no terminal to ask on. Run it with --yes to overwrite "
                                             "them, or with --check to only look at the device.")
                  << std::endl;
        return false;
    }
    std::cout << CommandLine::fitToWidth(question) << "\nContinue? [y/N] " << std::flush;
    std::string answer;
    if (!std::getline(std::cin, answer))
        std::cout << "\n"; // the input ended without a line: the answer is no, on a line of its own
    const auto reply = juce::String(answer).trim();
    if (reply.equalsIgnoreCase("y") || reply.equalsIgnoreCase("yes"))
        return true;
    std::cout << "Nothing was written." << std::endl;
    return false;
}

/** Turns --resume into the presets the last failed upload left; false, having said why, when there is none. */
bool takeRecordedPresets(CommandLine& options)
{
    using Quorvel::Products::ZEPH::UploadRecord;
    const auto file = settingsFolderFor(options).getChildFile(UploadRecord::fileName);
    const auto record = UploadRecord::load(file);
    if (!record.has_value() && UploadRecord::isUnreadable(file))
    {
        const std::string command = options.simulate ? "kitrestore-cli --simulate" : "kitrestore-cli";
        std::string sentence = UploadRecord::unreadableText;
        sentence.pop_back();
        std::cerr << sentence << "; " << command << " --from N restores from preset N." << std::endl;
        return false;
    }
    if (!record.has_value())
    {
        std::cerr << "There is no failed upload to go on from: --resume follows an upload that stopped part way."
                  << std::endl;
        return false;
    }
    options.presets = record->remainingPresets;
    options.recordedInput = record->inputPort;
    options.recordedOutput = record->outputPort;
    std::cout << "The last upload: " << record->describe() << " Going on from there." << std::endl;
    return true;
}

/** Opens the trace file the options name before anything is sent, so that a path it cannot go to stops the run
    first; false, said, when it cannot. */
bool openTrace(const CommandLine& options, std::unique_ptr<TraceFile>& opened)
{
    if (options.tracePath.isEmpty())
        return true;
    // Where the program's own files are, without making either folder (a trial never makes the real one).
    const juce::Array<juce::File> folders{Quorvel::Platform::SettingsFolders::deviceLinkLocation(),
                                          Quorvel::Platform::SettingsFolders::trialLocation()};
    juce::String refusal;
    if ((opened = TraceFile::open(traceFile(options), folders, refusal)) != nullptr)
        return true;
    std::cerr << CommandLine::fitToWidth(Quorvel::Brisk::printable(refusal.dropLastCharacters(1)) +
                                         "; nothing was sent.")
              << std::endl;
    return false;
}

/** The whole run: the ports (a trial's, or the system's), then the list or the session, and the trace. */
int restore(CommandLine options)
{
    if (options.simulate && !options.listPorts)
        std::cout << CommandLine::fitToWidth("A trial: its record, log and settings stay apart from a real "
                                             "restore's, in")
                  << "\n  " << settingsFolderFor(options).getFullPathName() << std::endl;
    // A settings folder another user made, or may write in, could hand the owner's kits and record to them, or
    // theirs to the owner: nothing is written there.
    if (const auto folder = settingsFolderFor(options);
        !options.listPorts && (Quorvel::Brisk::OwnerOnly::isOthers(folder) ||
                               Quorvel::Brisk::OwnerOnly::isOthers(folder.getParentDirectory())))
    {
        std::cerr << CommandLine::fitToWidth("The settings folder " +
                                             Quorvel::Brisk::printable(folder.getFullPathName()) +
                                             " (or the one it is in) belongs to another user or others may write in "
                                             "it, so Kitrestore writes nothing there. Remove it, or put a "
                                             "folder of your own in its place.")
                  << std::endl;
        return notDone;
    }
    if (options.resume && !takeRecordedPresets(options))
        return notDone;
    // A kept file named is read before the drum machine is looked for: one that is not there, or not whole, ends
    // the run without a MIDI port opened.
    if (options.restoreKits && options.restoreKitsPath.isNotEmpty())
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(options.restoreKitsPath);
        if (const auto loaded = Quorvel::Products::ZEPH::KitBackup::load(file); !loaded.backup.has_value())
        {
            std::cerr << CommandLine::fitToWidth(Quorvel::Brisk::printable(
                             Quorvel::Products::ZEPH::KitBackup::describe(loaded.problem, file)))
                      << "\nNothing was written." << std::endl;
            return notDone;
        }
    }

    std::unique_ptr<Quorvel::Platform::MidiPortBackend> backend;
    Trial trial;
    if (options.simulate)
    {
        auto virtualPorts = std::make_unique<Quorvel::Platform::VirtualMidiPortBackend>();
        trial = plugInTrialDevice(options, *virtualPorts);
        backend = std::move(virtualPorts);
    }
    else if (const auto reason = Quorvel::Platform::MidiSystem::unavailableReason(); reason.isNotEmpty())
    {
        std::cerr << reason << std::endl;
        if (!options.listPorts)
            return notDone;
        printPortList("MIDI inputs:", {});
        printPortList("MIDI outputs:", {});
        return success;
    }
    else
    {
        backend = std::make_unique<Quorvel::Platform::JuceMidiPortBackend>();
    }
    auto* device = trial.device.get();

    if (options.listPorts)
        return listPorts(*backend);

    Quorvel::Platform::HostTrace trace;
    std::unique_ptr<TraceFile> traceOut;
    if (!openTrace(options, traceOut))
        return notDone;
    Interruption::install();
    // A real device's slots are overwritten only once it has been found and the user has agreed.
    Confirmation confirm;
    if (!options.simulate || options.simulatorAsks)
        confirm = [&options](const juce::String& question, const juce::String& overwritten)
        {
            return confirmOverwrite(options, question, overwritten);
        };
    const auto outcome = runSession(options, *backend, options.tracePath.isNotEmpty() ? &trace : nullptr, confirm);
    trial.chaos.reset(); // the device keeps still while its slots are checked

    // The trace is written whatever the outcome (it matters most when the device did not answer), unless nothing
    // was agreed to: then an earlier file stays as it was.
    const bool traceLost = traceOut != nullptr && !outcome.declined && !traceOut->write(trace, device);
    if (traceLost)
        std::cerr << "The wire trace could not be written to " << Quorvel::Brisk::printable(options.tracePath)
                  << " all the way." << std::endl;

    int code = outcome.exitCode == success && outcome.uploaded && options.verify && device != nullptr
                   ? verify(*device, options)
                   : outcome.exitCode;
    if (traceLost && code == success)
        code = traceNotWritten;
    if (device != nullptr && options.simulatorReportPath.isNotEmpty() && !writeSlotReport(*device, options) &&
        code == success)
        code = notDone;
    Interruption::sessionEnded();
    return code;
}

} // namespace

int main(int argc, char** argv)
{
#ifdef SIGPIPE
    // A reader that goes (| head) must not end an upload half way: progress stops, the upload and its record go on.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    const auto options = CommandLine::parse(argc, argv);
    if (options.showHelp)
    {
        std::cout << CommandLine::helpText();
        return success;
    }
    if (options.showVersion)
    {
        std::cout << "kitrestore-cli " << KITRESTORE_VERSION << std::endl;
        return success;
    }
    if (options.error.isNotEmpty())
    {
        std::cerr << options.error << "\n"
                  << "Try kitrestore-cli --help." << std::endl;
        return notDone;
    }

    int code = success;
    {
        const Quorvel::Platform::RunningMark runningMark; // the uninstaller waits while a restore runs
        const juce::ScopedJuceInitialiser_GUI juceRuntime;
        code = options.settingsPath.isNotEmpty()
                   ? showSettings(juce::File::getCurrentWorkingDirectory().getChildFile(options.settingsPath))
                   : restore(options);
        juce::DeletedAtShutdown::deleteAll();
    }
    return Console::finish(code);
}
