// kitrestore-cli: restores the ZEPH Drum's factory content without a window, with the same processor, engine,
// detection and uploader as the application.

#include "CommandLine.h"

#include <app/ZEPHAudioEngine.h>
#include <devicelink/ZEPHDrum.h>
#include <platform/JuceMidiPortBackend.h>
#include <platform/VirtualMidiPortBackend.h>
#include <presets/FactoryCatalogue.h>
#include <presets/PresetUploaderThread.h>
#include <toolkit/MessageLoop.h>
#include <toolkit/SafeTreeReader.h>

#include <SimulatedZephDrum.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <unistd.h>

namespace
{

namespace FactoryCatalogue = Quorvel::Products::ZEPH::FactoryCatalogue;
using Quorvel::Products::ZEPH::ZEPHDrum;
using Uploader = ZEPHDrum::PresetUploaderThread;

// The process exit status as the help text documents it. uploadFailed also covers a failed
// verification, and notFound also covers wrong arguments and an unreadable settings file.
enum ExitCode
{
    success = 0,
    uploadFailed = 1,
    notFound = 2
};

using Quorvel::Brisk::runMessageLoopUntil;

/** Prints progress: a bar redrawn in place on a terminal, one line per tenth otherwise. */
class ProgressPrinter
{
public:
    ProgressPrinter()
        : terminal(isatty(fileno(stdout)) != 0)
    {
    }

    // Expects progress from 0 to 1: beyond that, one of the two bar lengths would turn negative
    // and become a huge size. At 0.5 the bar has 20 of its 40 cells filled.
    void show(float progress)
    {
        const int percent = juce::roundToInt(progress * 100.0f);
        if (terminal)
        {
            const int filled = percent * 40 / 100;
            std::printf("\r[%s%s] %3d%%", std::string(static_cast<size_t>(filled), '#').c_str(),
                        std::string(static_cast<size_t>(40 - filled), '.').c_str(), percent);
            // The bar ends without a newline, so buffered output would not appear by itself.
            std::fflush(stdout);
            drawn = true;
        }
        else if (percent % 10 == 0 && percent != lastPrinted)
        {
            // Printed only when progress is seen at a multiple of ten: a jump from 19 to 21 prints
            // no line for 20.
            std::printf("Uploading: %d%%\n", percent);
            lastPrinted = percent;
        }
    }

    void end()
    {
        if (drawn)
            std::printf("\n");
    }

private:
    const bool terminal;
    // Tells end() that a bar is on the current line and needs a newline before other output.
    bool drawn = false;
    // No percentage equals -1, so 0% is printed too.
    int lastPrinted = -1;
};

int listPorts(Quorvel::Platform::MidiPortBackend& backend)
{
    std::cout << "MIDI inputs:\n";
    for (const auto& name : backend.getInputNames())
        std::cout << "  " << name << "\n";
    std::cout << "MIDI outputs:\n";
    for (const auto& name : backend.getOutputNames())
        std::cout << "  " << name << "\n";
    return success;
}

/** Finds the device, uploads, and returns once the processor is idle and the audio has stopped. */
int connectAndUpload(const Kitrestore::CommandLine& options, Quorvel::Platform::MidiPortBackend& backend)
{
    // Must be declared before engineOwner. Locals are destroyed in reverse order, so on the early
    // returns below the engine goes before the processor it was built on.
    ZEPHDrum processor(backend);
    processor.midiInputDeviceName = options.inputName;
    processor.midiOutputDeviceName = options.outputName;

    Quorvel::ZEPH::Standalone::ZEPHAudioEngine engineOwner;
    // A headless restore never opens the sound card: the silent clock alone drives the link.
    engineOwner.engine = std::make_unique<Quorvel::Brisk::StandaloneEngine>(processor, nullptr, backend, true);
    processor.startDevicePoll();

    std::cout << "Looking for ZEPH Drum..." << std::endl;
    // A negative index means no port of that name; the flag selects inputs (true) or outputs
    // (false). Both must be present.
    auto portsPresent = [&]
    {
        return processor.findMidiDeviceIndex(options.inputName, true) >= 0 &&
               processor.findMidiDeviceIndex(options.outputName, false) >= 0;
    };
    if (!runMessageLoopUntil(portsPresent, 10000))
    {
        std::cerr << "No MIDI ports named \"" << options.inputName << "\" were found." << std::endl;
        return notFound;
    }

    // One full round of probes: the device counts as absent once a probe has given up unanswered.
    bool probing = false, roundFailed = false;
    runMessageLoopUntil(
        [&]
        {
            const bool probeRunning = processor.getConnectionDetector() != nullptr;
            // Reads probing as the previous check left it, so this line must come before the
            // update. Before the first probe there is no detector either, but probing is still
            // false and nothing fails. Once a detector has been seen, its disappearance without an
            // identified device ends the round.
            roundFailed = probing && !probeRunning && !processor.isDeviceIdentified();
            probing = probing || probeRunning;
            // Identification alone is not enough: the wait goes on until the announcement is no
            // longer pending.
            return roundFailed || (processor.isDeviceIdentified() && !processor.isAnnouncePending());
        },
        60000);
    if (roundFailed || processor.isAnnouncePending())
    {
        std::cerr << "The ZEPH Drum did not answer on its MIDI ports." << std::endl;
        return notFound;
    }
    std::cout << "ZEPH Drum found" << std::endl;

    ProgressPrinter printer;
    // -1 while the upload runs, then 0 for failure or 1 for success. The values are atomic so that
    // the callbacks may write them from another thread while the wait below reads them.
    std::atomic<int> result{-1};
    std::atomic<float> latestProgress{0.0f};
    // The callbacks only store values; printing is left to the wait below. They refer to locals of
    // this function, so the upload must not outlive it.
    processor.startUpload([&](float progress) { latestProgress = progress; }, [&](bool ok) { result = ok ? 1 : 0; });
    // Differs from the initial progress of 0, so the first check already draws 0%.
    float shown = -1.0f;
    runMessageLoopUntil(
        [&]
        {
            if (latestProgress.load() != shown)
                printer.show(shown = latestProgress.load());
            // The result can arrive while the processor is still finishing, so both conditions are
            // needed.
            return result.load() >= 0 && !processor.isUploading();
        },
        24 * 60 * 60 * 1000);
    printer.end();

    // If the day-long limit passes without a result, it is still -1 and counts as a failure.
    const bool uploaded = result.load() == 1;
    std::cout << (uploaded ? Uploader::successText : Uploader::failureText) << std::endl;

    // The engine is taken down while the processor still exists; the wait that follows keeps the
    // processor from being destroyed during a transfer.
    engineOwner.engine.reset();
    processor.waitForTransfersToEnd();
    return uploaded ? success : uploadFailed;
}

/** Prints each property of a saved settings file as "name = value". */
int showSettings(const juce::File& file)
{
    const auto tree = Quorvel::Brisk::SafeTreeReader::readFile(file);
    if (!tree.isValid())
    {
        std::cerr << "\"" << file.getFullPathName() << "\" is not a readable settings file." << std::endl;
        return notFound;
    }
    std::cout << tree.getType().toString() << "\n";
    // Covers the top-level properties only; child trees are not printed.
    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName(i);
        std::cout << "  " << name.toString() << " = " << tree[name].toString() << "\n";
    }
    return success;
}

// Chooses real or virtual ports, runs the upload, then writes the trace and verifies the slots if
// asked. Verification can turn a successful upload into exit status 1.
int restore(const Kitrestore::CommandLine& options)
{
    // Declared before device, which works on these ports, so that device is destroyed first.
    std::unique_ptr<Quorvel::Platform::MidiPortBackend> backend;
    std::unique_ptr<zephsim::SimulatedZephDrum> device;

    if (options.simulate)
    {
        auto virtualPorts = std::make_unique<Quorvel::Platform::VirtualMidiPortBackend>();
        device = std::make_unique<zephsim::SimulatedZephDrum>(*virtualPorts, options.inputName.toStdString());
        device->setLatencyMs(options.simulatorLatencyMs);
        zephsim::Faults faults;
        // 0, the default, stands for no failing slot; the option itself accepts only 1 to 100.
        faults.silentFromSlot = options.simulatorFailAt;
        for (auto command : options.simulatorRefused)
            faults.refusedCommands[command] = 0x01;
        device->model().setFaults(faults);
        // Moving the pointer hands over ownership but leaves the object where it is, so the
        // reference given to device stays valid.
        backend = std::move(virtualPorts);
    }
    else
    {
        backend = std::make_unique<Quorvel::Platform::JuceMidiPortBackend>();
    }

    // With --simulate this lists the virtual ports, because the backend has already been chosen.
    if (options.listPorts)
        return listPorts(*backend);

    const auto code = connectAndUpload(options, *backend);

    // The trace is written whatever the outcome: it matters most when the device did not answer.
    if (device != nullptr && options.tracePath.isNotEmpty())
    {
        std::ofstream trace(options.tracePath.toStdString());
        trace << device->trace().dump();
        // Tested after writing, so a file that could not be opened is noticed as well. A lost
        // trace gives a warning and does not change the exit status.
        if (!trace)
            std::cerr << "The wire trace could not be written to " << options.tracePath << "." << std::endl;
    }

    if (code == success && options.verify && device != nullptr)
    {
        // Slots count from 1, and slot n must hold factory preset n. The first mismatch ends the
        // check.
        for (int n = 1; n <= FactoryCatalogue::numPresets; ++n)
        {
            const auto& model = device->model();
            if (!FactoryCatalogue::holdsPreset(n, zephsim::toMemoryBlock(model.kitSlot(n)),
                                               zephsim::toMemoryBlocks(model.patternSlot(n))))
            {
                std::cout << "Verification failed: slot " << n << " does not hold factory preset " << n << "."
                          << std::endl;
                return uploadFailed;
            }
        }
        std::cout << "Verified: slots 1 to 100 hold the factory kits and patterns." << std::endl;
    }
    return code;
}

} // namespace

int main(int argc, char** argv)
{
    const auto options = Kitrestore::CommandLine::parse(argc, argv);
    // Help and version come before the error check. Parsing keeps what it read before a mistake,
    // so "--help --bogus" prints the help and exits with 0, while "--bogus --help" reports the
    // unknown option.
    if (options.showHelp)
    {
        std::cout << Kitrestore::CommandLine::helpText();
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
        return notFound;
    }

    // Kept outside the block so that the status survives it: JUCE is shut down at the closing
    // brace, before main returns.
    int code = success;
    {
        const juce::ScopedJuceInitialiser_GUI juceRuntime;
        // A relative path is resolved against the working directory and an absolute one is used as
        // it is. --show-settings takes precedence over a restore and over --list-ports.
        code = options.settingsPath.isNotEmpty()
                   ? showSettings(juce::File::getCurrentWorkingDirectory().getChildFile(options.settingsPath))
                   : restore(options);
        // Removes JUCE's remaining shutdown objects while juceRuntime still keeps the library
        // initialised.
        juce::DeletedAtShutdown::deleteAll();
    }
    return code;
}
