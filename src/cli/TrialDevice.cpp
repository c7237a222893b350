// The command line's trial: the simulated device on virtual ports, the check of its slots, and its report.

#include "TrialDevice.h"

#include "Session.h"

#include <presets/FactoryCatalogue.h>

#include <KitFaultSettings.h>
#include <SlotReport.h>
#include <VirtualPortWire.h>

#include <fstream>
#include <iostream>

namespace Kitrestore
{
namespace FactoryCatalogue = Quorvel::Products::ZEPH::FactoryCatalogue;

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
    const auto& kits = options.simulatorKits;
    kits.applyTo(faults);
    device.model().setFaults(faults);
    kits.applyTo(device.model());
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

} // namespace Kitrestore
