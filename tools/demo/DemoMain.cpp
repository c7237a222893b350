// KitrestoreDemo: the Kitrestore application with a simulated ZEPH Drum plugged into virtual ports beside the
// system's real ones, so the whole flow can be tried without hardware.

#include <app/ZEPHApplication.h>
#include <platform/CompositeMidiPortBackend.h>
#include <platform/JuceMidiPortBackend.h>
#include <platform/VirtualMidiPortBackend.h>

#include <SimulatedZephDrum.h>

namespace
{

class DemoPorts final : public Quorvel::Platform::CompositeMidiPortBackend
{
public:
    DemoPorts()
        : CompositeMidiPortBackend(real, simulated)
        , device(simulated)
    {
        // About what a drum machine on USB takes to answer: the upload then lasts long enough to be watched.
        device.setLatencyMs(2);
    }

private:
    Quorvel::Platform::JuceMidiPortBackend real;
    Quorvel::Platform::VirtualMidiPortBackend simulated;
    zephsim::SimulatedZephDrum device;
};

class DemoApplication final : public Quorvel::ZEPH::Standalone::ZEPHApplication
{
protected:
    std::unique_ptr<Quorvel::Platform::MidiPortBackend> createMidiPortBackend() override
    {
        return std::make_unique<DemoPorts>();
    }
};

} // namespace

START_JUCE_APPLICATION(DemoApplication)
