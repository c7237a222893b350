// KitrestoreDemo: the Kitrestore application with a simulated ZEPH Drum plugged into virtual ports, so the whole
// flow can be tried without hardware. It sees no real port, so a real drum machine is never written to, and it
// keeps its settings, log and upload record in a folder of its own, so a trial never touches a real restore's
// record; its title says "simulated". --sim-latency MS, --sim-fail-at N,
// --sim-drop-once N (--sim-drop-times K: K attempts at it), --sim-slow-send MS, --sim-stuck-send N and
// --sim-port-busy-for S make the simulated device
// (its driver, its ports) slow or faulty, as they do for kitrestore-cli.

#include <app/ZEPHApplication.h>
#include <platform/GraphicalDesktop.h>
#include <platform/SettingsFolders.h>
#include <platform/VirtualMidiPortBackend.h>

#include <SimulatedZephDrum.h>
#include <VirtualPortWire.h>

#include <algorithm>
#include <iostream>

namespace
{

/** The simulated drum machine's faults, from the same --sim- options kitrestore-cli takes. */
struct SimulatorOptions
{
    int latencyMs = 2; // about what a drum machine on USB takes: the upload lasts long enough to be watched
    int failAt = 0, dropOnce = 0, dropTimes = 1, sendDelayMs = 0, stuckSend = 0, portsHeldSeconds = 0;

    /** The options' names, each taking a whole number. */
    static constexpr const char* names[] = {"--sim-latency",   "--sim-fail-at",    "--sim-drop-once",
                                            "--sim-slow-send", "--sim-stuck-send", "--sim-port-busy-for",
                                            "--sim-drop-times"};

    /** What is wrong with the arguments, in a sentence; empty when nothing is. */
    static juce::String mistakeIn(const juce::StringArray& arguments)
    {
        for (int i = 0; i < arguments.size(); ++i)
        {
            if (!arguments[i].startsWith("-"))
                return "KitrestoreDemo takes options only, not \"" + arguments[i] + "\"; see --help.";
            if (std::none_of(std::begin(names), std::end(names),
                             [&](const char* name) { return arguments[i] == name; }))
                return "Unknown option " + arguments[i] + "; see --help.";
            if (++i == arguments.size())
                return arguments[i - 1] + " needs a whole number.";
        }
        return {};
    }

    static juce::String usage()
    {
        return "KitrestoreDemo: the Kitrestore window with a simulated ZEPH Drum, for trying the whole flow without\n"
               "the drum machine. It sees no real port and keeps its record apart from a real restore's.\n\n"
               "  --sim-latency MS        the device answers after MS milliseconds (2 unless told)\n"
               "  --sim-fail-at N         it goes silent from preset slot N on\n"
               "  --sim-drop-once N       it ignores one request at preset N\n"
               "  --sim-drop-times K      ... K times\n"
               "  --sim-slow-send MS      each send to it takes MS milliseconds (a slow MIDI driver)\n"
               "  --sim-stuck-send N      the N-th send never completes (a stuck MIDI driver)\n"
               "  --sim-port-busy-for S   its ports are held by another program for S seconds\n";
    }

    static SimulatorOptions fromCommandLine(const juce::StringArray& arguments)
    {
        SimulatorOptions options;
        const std::pair<const char*, int*> numbers[] = {
            {"--sim-latency", &options.latencyMs},    {"--sim-fail-at", &options.failAt},
            {"--sim-drop-once", &options.dropOnce},   {"--sim-slow-send", &options.sendDelayMs},
            {"--sim-stuck-send", &options.stuckSend}, {"--sim-port-busy-for", &options.portsHeldSeconds},
            {"--sim-drop-times", &options.dropTimes}};
        for (int i = 0; i < arguments.size(); ++i)
            for (const auto& [name, target] : numbers)
                if (arguments[i] == name)
                {
                    const auto text = arguments[i + 1];
                    if (text.containsOnly("0123456789") && text.length() >= 1 && text.length() <= 5)
                        *target = text.getIntValue();
                    else
                        std::cerr << name << " takes a whole number; ignored." << std::endl;
                }
        return options;
    }
};

/** The simulated drum machine's ports, and nothing else. */
class DemoPorts final : public Quorvel::Platform::VirtualMidiPortBackend
{
public:
    explicit DemoPorts(const SimulatorOptions& options)
        : device(*this)
    {
        device.setLatencyMs(options.latencyMs);
        device.setSendDelayMs(options.sendDelayMs);
        device.setStuckSend(options.stuckSend);
        zephsim::Faults faults;
        faults.silentFromSlot = options.failAt;
        faults.ignoreOnceAtSlot = options.dropOnce;
        faults.ignoreTimes = options.dropTimes;
        device.model().setFaults(faults);
        if (options.portsHeldSeconds > 0)
            device.holdPortsFor(options.portsHeldSeconds * 1000);
    }

private:
    zephsim::SimulatedZephDrum device;
};

class DemoApplication final : public Quorvel::ZEPH::Standalone::ZEPHApplication
{
public:
    // The title, and the name a second start is told apart by: the demo and the real program run side by side.
    const juce::String getApplicationName() override { return "Kitrestore (simulated)"; }

protected:
    std::unique_ptr<Quorvel::Platform::MidiPortBackend> createMidiPortBackend() override
    {
        return std::make_unique<DemoPorts>(SimulatorOptions::fromCommandLine(getCommandLineParameterArray()));
    }

    juce::File settingsFolder() override { return Quorvel::Platform::SettingsFolders::trial(); }
    juce::String foundText() override { return "Simulated ZEPH Drum found"; }
};

} // namespace

#if JUCE_LINUX
// Our own main: without a display JUCE would crash instead of saying what is missing.
JUCE_CREATE_APPLICATION_DEFINE(DemoApplication)

int main(int argc, char* argv[])
{
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add(juce::CharPointer_UTF8(argv[i]));
    if (arguments.contains("--help"))
    {
        std::cout << SimulatorOptions::usage();
        return 0;
    }
    if (const auto mistake = SimulatorOptions::mistakeIn(arguments); mistake.isNotEmpty())
    {
        std::cerr << mistake << std::endl;
        return 2;
    }
    return Quorvel::Platform::GraphicalDesktop::runApplication(argc, argv, "KitrestoreDemo", &juce_CreateApplication);
}
#else
START_JUCE_APPLICATION(DemoApplication)
#endif
