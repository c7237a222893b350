// kitrestore-sim: the simulated ZEPH Drum on real MIDI ports. It links the simulated device and JUCE's MIDI and
// nothing of the program, so that what the program does over a real MIDI stack is checked by an independent peer.

#include "MidiPortWire.h"
#include "SimOptions.h"

#include <ChaosDevice.h>
#include <SimulatedZephDrum.h>
#include <SlotReport.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

namespace
{
// Zero means keep running, since signal numbers are positive.
std::atomic<int> endSignal{0};
std::atomic<int> silenceWanted{-1}; // -1: no change asked, 0: answer again, 1: go silent

// Only sets atomic flags, because a signal handler may do very little; writing to the trace or
// taking a lock is not allowed there. The main loop acts on the flags at its next tick.
extern "C" void onSignal(int signal)
{
#ifdef SIGUSR1
    // If both signals come within one tick, the later one wins.
    if (signal == SIGUSR1 || signal == SIGUSR2)
    {
        silenceWanted = signal == SIGUSR1 ? 1 : 0;
        return;
    }
#endif
    endSignal = signal;
}

void installSignals()
{
    for (const int signal : {SIGINT, SIGTERM})
        std::signal(signal, onSignal);
#ifdef SIGUSR1
    std::signal(SIGUSR1, onSignal);
    std::signal(SIGUSR2, onSignal);
#endif
}

bool writeFile(const std::string& path, const std::string& text)
{
    std::ofstream file(path);
    file << text;
    // Closed before the test so that a failure while flushing the last bytes is noticed too.
    file.close();
    if (!file)
        std::cerr << "kitrestore-sim: cannot write " << path << std::endl;
    return static_cast<bool>(file);
}

/** A report is a few kilobytes: a file larger than this is not one. */
constexpr juce::int64 largestReport = 1 << 20;

/** The text of the regular file at path, if it is no larger than largestReport; a device or a pipe in its place is
    neither read nor waited on. */
std::optional<std::string> readFile(const std::string& path)
{
    const juce::File file(juce::File::getCurrentWorkingDirectory().getChildFile(path));
    std::error_code error;
    const auto status = std::filesystem::status(file.getFullPathName().toStdString(), error);
    if (error || status.type() != std::filesystem::file_type::regular || file.getSize() > largestReport)
        return std::nullopt;
    // Read through the bound from the stream opened, whatever the path shows by then (a file that grows without
    // end, or a device put in its place, is never read past it).
    juce::FileInputStream in(file);
    if (!in.openedOk())
        return std::nullopt;
    std::string text;
    char chunk[8192];
    for (int got; static_cast<juce::int64>(text.size()) <= largestReport && (got = in.read(chunk, sizeof(chunk))) > 0;)
        text.append(chunk, static_cast<size_t>(got));
    if (text.empty() || static_cast<juce::int64>(text.size()) > largestReport)
        return std::nullopt;
    return text;
}

void configure(zephsim::SimulatedZephDrum& device, const zephsim::SimOptions& options)
{
    device.setLatencyMs(options.latencyMs);
    device.setWireRate(options.wireRate);
    device.setWorkMs(options.workMs);
    device.setModalityAhead(options.modalityAhead);
    zephsim::Faults faults;
    faults.silentFromSlot = options.failAtSlot;
    faults.ignoreOnceAtSlot = options.dropOnceAtSlot;
    faults.refusedCommands = options.refusedCommands;
    faults.dropFraction = options.dropFraction;
    faults.duplicateFraction = options.doubleFraction;
    options.kits.applyTo(faults);
    device.model().setFaults(faults);
    options.kits.applyTo(device.model());
}
} // namespace

// Returns 0 after a normal end, 1 when ports or output files fail, and 2 for bad options or an
// unreadable factory report. That report is read before the ports are made, so a wrong path ends
// the program without them appearing.
int main(int argc, char** argv)
{
    std::string error;
    const auto options = zephsim::SimOptions::parse(argc, argv, error);
    if (!options)
    {
        std::cerr << "kitrestore-sim: " << error << std::endl;
        return 2;
    }
    if (options->showHelp)
    {
        std::cout << zephsim::SimOptions::usage();
        return 0;
    }
    std::map<zephsim::SlotReport::Fingerprint, int> factory;
    if (!options->factoryReportPath.empty())
    {
        const auto text = readFile(options->factoryReportPath);
        if (!text)
        {
            std::cerr << "kitrestore-sim: cannot read " << options->factoryReportPath << std::endl;
            return 2;
        }
        factory = zephsim::SlotReport::read(*text);
    }

    std::unique_ptr<zephsim::MidiPortWire> wire;
    juce::String why;
    // Testing the input name is enough, as parse accepts --in and --out only together.
    if (options->inputName.empty())
        wire = zephsim::MidiPortWire::ownPorts(options->portName);
    else if (wire = zephsim::MidiPortWire::existingPorts(options->inputName, options->outputName, why); !wire)
    {
        std::cerr << "kitrestore-sim: " << why << std::endl;
        return 1;
    }

    // Installed before the device is made, so that a signal from here on ends the loop and the
    // trace and report still get written.
    installSignals();
    zephsim::SimulatedZephDrum device(*wire, options->portName);
    // plugIn returns nothing, so a port that failed to open shows up only here.
    if (!wire->isOpen())
    {
        std::cerr << "kitrestore-sim: the MIDI ports could not be opened (" << wire->describe() << ")." << std::endl;
        return 1;
    }
    configure(device, *options);
    std::unique_ptr<zephsim::ChaosDevice> chaos;
    // Tests whether a seed was given, so seed 0 counts as well.
    if (options->chaosSeed)
        chaos = std::make_unique<zephsim::ChaosDevice>(device, *options->chaosSeed);
    std::cout << "Simulated ZEPH Drum on " << wire->describe() << "." << std::endl;

    const auto idleLimit = std::chrono::seconds(options->idleExitSeconds);
    // An idle limit of 0 means no limit. Each tick sleeps 20 ms, so the check of the ports on
    // every tenth tick runs about every 200 ms.
    for (int tick = 0; endSignal == 0 && (options->idleExitSeconds == 0 || wire->quietFor() < idleLimit); ++tick)
    {
        // Existing ports go with their device and may come back: the device follows them, a few times a second.
        if (!options->inputName.empty() && tick % 10 == 0)
        {
            const bool listed = wire->portsListed();
            if (!listed && device.isPluggedIn())
            {
                device.unplug();
                device.trace().note("ports gone");
            }
            else if (listed && (!device.isPluggedIn() || !wire->isOpen()))
            {
                // Also reached while plugged in with a port not open, so a failed opening is tried
                // again at the next check.
                device.plugIn();
                device.trace().note(wire->isOpen() ? "ports back" : "ports back but not opened");
            }
        }
        // Reads and clears the request in one step; with a separate load and store, a signal
        // arriving between them would be lost.
        if (const int silence = silenceWanted.exchange(-1); silence >= 0)
        {
            device.setSilent(silence == 1);
            device.trace().note(silence == 1 ? "silent from now on (signal)" : "answering again (signal)");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    // The order matters: chaos goes before the device it was given, the device then gets time to
    // finish, and the trace and report are taken after unplugging, when no more messages come in.
    chaos.reset();
    device.waitUntilIdle(2000);
    device.unplug();
    bool written = true;
    // written stands last in both conditions, so the report is still attempted after the trace
    // failed, and one failure is enough for exit code 1.
    if (!options->tracePath.empty())
        written = writeFile(options->tracePath, device.trace().dump()) && written;
    if (!options->reportPath.empty())
        written = writeFile(options->reportPath, zephsim::SlotReport::write(device.model(), factory)) && written;
    return written ? 0 : 1;
}
