// kitrestore-cli: restores the ZEPH Drum's factory content without a window, with the same processor, engine,
// detection and uploader as the application.

#include "CommandLine.h"
#include "Console.h"
#include "Interruption.h"
#include "Session.h"

#include <devicelink/ZEPHDrum.h>
#include <platform/JuceMidiPortBackend.h>
#include <platform/MidiSystem.h>
#include <platform/RunningMark.h>
#include <platform/VirtualMidiPortBackend.h>
#include <presets/FactoryCatalogue.h>
#include <presets/UploadRecord.h>
#include <toolkit/SafeTreeReader.h>

#include <ChaosDevice.h>
#include <SimulatedZephDrum.h>
#include <SlotReport.h>
#include <VirtualPortWire.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <unistd.h>

namespace
{
using namespace Kitrestore;
namespace FactoryCatalogue = Quorvel::Products::ZEPH::FactoryCatalogue;

void printPortList(const char* heading, const juce::StringArray& names)
{
    std::cout << heading << "\n";
    for (const auto& name : names)
        std::cout << "  " << name << "\n";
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
        std::cerr << "\"" << file.getFullPathName() << "\" is not a readable settings file." << std::endl;
        return notDone;
    }
    std::cout << tree.getType().toString() << "\n";
    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName(i);
        const auto& value = tree[name];
        // Text as it is; numbers only when finite (a NaN has no text that means anything).
        const auto shown = value.isString()                            ? value.toString()
                           : std::isfinite(static_cast<double>(value)) ? value.toString()
                                                                       : juce::String("(not a number)");
        std::cout << "  " << name.toString() << " = " << shown << "\n";
    }
    return success;
}

/**
    A real drum machine's slots hold its owner's own patterns and kits: before any of them is overwritten, the
    user says so, on a terminal or with --yes.
*/
bool confirmOverwrite(const CommandLine& options)
{
    const auto presets = CommandLine::describePresets(
        options.presets.isEmpty() ? Quorvel::Products::ZEPH::FactoryCatalogue::allPresets() : options.presets);
    const auto what = "pattern and kit slots " + presets + " of the ZEPH Drum";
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
    std::cout << CommandLine::fitToWidth(Quorvel::Products::ZEPH::FactoryCatalogue::replaceWarning(options.presets))
              << "\nContinue? [y/N] " << std::flush;
    std::string answer;
    if (!std::getline(std::cin, answer))
        std::cout << "\n"; // the input ended without a line: the answer is no, on a line of its own
    const auto reply = juce::String(answer).trim();
    if (reply.equalsIgnoreCase("y") || reply.equalsIgnoreCase("yes"))
        return true;
    std::cout << "Nothing was written." << std::endl;
    return false;
}

/** Checks every chosen slot of the simulated device; prints the result. */
int verify(zephsim::SimulatedZephDrum& device, const CommandLine& options)
{
    const auto presets = options.presets.isEmpty() ? FactoryCatalogue::allPresets() : options.presets;

    auto& model = device.model();
    for (const int n : presets)
    {
        if (!FactoryCatalogue::holdsPreset(n, zephsim::toMemoryBlock(model.kitSlot(n)),
                                           zephsim::toMemoryBlocks(model.patternSlot(n))))
        {
            std::cerr << "Verification failed: slot " << n << " does not hold factory preset " << n << "." << std::endl;
            return verificationFailed;
        }
    }
    if (presets.size() == 1)
        std::cout << "Verified: slot " << presets[0] << " holds the factory kit and pattern." << std::endl;
    else
        std::cout << "Verified: slots " << CommandLine::describePresets(presets)
                  << " hold the factory kits and patterns." << std::endl;
    return success;
}

/** Writes the program's trace and, after it, the simulated device's own record of the same messages and of the
    faults it showed. */
bool writeTrace(std::ofstream& file, const Quorvel::Platform::HostTrace& trace, zephsim::SimulatedZephDrum* device)
{
    file << trace.text();
    if (device != nullptr)
        file << "# the simulated device's own trace\n" << device->trace().dump();
    file.flush();
    return static_cast<bool>(file);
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

/** The simulated device of a trial, and the chaos that drives its faults when asked for. */
struct Trial
{
    std::unique_ptr<zephsim::SimulatedZephDrum> device;
    std::unique_ptr<zephsim::ChaosDevice> chaos;
};

/** Plugs the simulated device into virtual ports, with the timing and faults the options ask for. */
Trial plugInTrialDevice(const CommandLine& options, Quorvel::Platform::VirtualMidiPortBackend& ports)
{
    Trial trial;
    auto& device =
        *(trial.device = std::make_unique<zephsim::SimulatedZephDrum>(ports, options.inputName.toStdString()));
    device.setLatencyMs(options.simulatorLatencyMs);
    device.setWireRate(options.simulatorWireRate);
    device.setSendDelayMs(options.simulatorSendDelayMs);
    device.setWorkMs(options.simulatorWorkMs);
    device.setModalityAhead(options.simulatorModalityAhead);
    device.setStuckSend(options.simulatorStuckSend);
    if (options.simulatorActiveSensing)
        device.setActiveSensing(zephsim::SimulatedZephDrum::activeSensingPeriodMs);
    zephsim::Faults faults;
    faults.silentFromSlot = options.simulatorFailAt;
    faults.ignoreOnceAtSlot = options.simulatorDropOnce;
    for (auto command : options.simulatorRefused)
        faults.refusedCommands[command] = 0x01;
    device.model().setFaults(faults);
    ports.setHeldElsewhere(options.inputName, options.simulatorPortsHeld);
    if (options.simulatorPortsHeldSeconds > 0)
        device.holdPortsFor(options.simulatorPortsHeldSeconds * 1000);
    if (options.simulatorChaosSeed >= 0)
        trial.chaos =
            std::make_unique<zephsim::ChaosDevice>(device, static_cast<std::uint32_t>(options.simulatorChaosSeed));
    return trial;
}

/** Writes the simulated device's slot report where the options ask; false, said, when it could not be. */
bool writeSlotReport(zephsim::SimulatedZephDrum& device, const CommandLine& options)
{
    std::ofstream report(options.simulatorReportPath.toStdString());
    report << zephsim::SlotReport::write(device.model());
    if (report.flush())
        return true;
    std::cerr << "The simulated device's report could not be written to " << options.simulatorReportPath << "."
              << std::endl;
    return false;
}

/** Opens the trace file the options name, before anything is sent, so that a path that cannot be written stops
    the run first; false, said, when it cannot be opened. */
bool openTrace(const CommandLine& options, std::ofstream& file)
{
    if (options.tracePath.isEmpty())
        return true;
    file.open(options.tracePath.toStdString());
    if (file)
        return true;
    std::cerr << "The wire trace cannot be written to " << options.tracePath << "; nothing was sent." << std::endl;
    return false;
}

/** The whole run: the ports (a trial's, or the system's), then the list or the session, and the trace. */
int restore(CommandLine options)
{
    if (options.simulate && !options.listPorts)
        std::cout << "A trial: its record, log and settings stay apart from a real restore's, in\n  "
                  << settingsFolderFor(options).getFullPathName() << std::endl;
    if (options.resume && !takeRecordedPresets(options))
        return notDone;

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

    std::ofstream traceFile;
    Quorvel::Platform::HostTrace trace;
    if (!openTrace(options, traceFile))
        return notDone;
    Interruption::install();
    // A real device's slots are overwritten only once it has been found and the user has agreed.
    Confirmation confirm;
    if (!options.simulate || options.simulatorAsks)
        confirm = [&options]
        {
            return confirmOverwrite(options);
        };
    const auto outcome = runSession(options, *backend, options.tracePath.isNotEmpty() ? &trace : nullptr, confirm);
    trial.chaos.reset(); // the device keeps still while its slots are checked

    // The trace is written whatever the outcome: it matters most when the device did not answer.
    const bool traceLost = options.tracePath.isNotEmpty() && !writeTrace(traceFile, trace, device);
    if (traceLost)
        std::cerr << "The wire trace could not be written to " << options.tracePath << " all the way." << std::endl;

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
