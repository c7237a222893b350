#pragma once

#include "CommandLine.h"

#include <platform/VirtualMidiPortBackend.h>

#include <ChaosDevice.h>
#include <SimulatedZephDrum.h>

#include <memory>

namespace Kitrestore
{

/** The simulated device of a trial, and the chaos that drives its faults when asked for. */
struct Trial
{
    std::unique_ptr<zephsim::SimulatedZephDrum> device;
    std::unique_ptr<zephsim::ChaosDevice> chaos;
};

/** Plugs the simulated device into virtual ports, with the timing and faults the options ask for. */
[[nodiscard]] Trial plugInTrialDevice(const CommandLine& options, Quorvel::Platform::VirtualMidiPortBackend& ports);

/** Writes the simulated device's slot report where the options ask; false, said, when it could not be. */
bool writeSlotReport(zephsim::SimulatedZephDrum& device, const CommandLine& options);

/** Checks every chosen slot of the simulated device; prints the result and returns the exit status. */
[[nodiscard]] int verify(zephsim::SimulatedZephDrum& device, const CommandLine& options);

} // namespace Kitrestore
