#pragma once

#include <platform/HostTrace.h>

#include <juce_core/juce_core.h>

#include <SimulatedZephDrum.h>

/**
    The --trace file: checked before anything is sent, and written only once the run is over, so that a run that
    writes nothing to the device leaves an earlier file as it was, and no path of the program's own files or a pipe
    that nobody reads takes it.
*/
namespace Kitrestore::TraceFile
{

/** Why no trace can be written to file, in a sentence; empty when it can. folders: the settings folders whose
    files the program keeps (the real one and the trial's). */
[[nodiscard]] juce::String refusal(const juce::File& file, const juce::Array<juce::File>& folders);

/** Writes the trace, and the simulated device's own when there is one, replacing the file; false when it could not
    be written all the way. */
bool write(const juce::File& file, const Quorvel::Platform::HostTrace& trace, zephsim::SimulatedZephDrum* device);

} // namespace Kitrestore::TraceFile
