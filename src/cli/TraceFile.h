#pragma once

#include <platform/HostTrace.h>

#include <juce_core/juce_core.h>

#include <SimulatedZephDrum.h>

#include <memory>

namespace Kitrestore
{

/**
    The --trace file: opened once, before anything is sent, and written only once the run is over, so that a run
    that writes nothing to the device leaves an earlier file as it was. It is opened without following a link at
    its name, and what was opened is judged (a file of its own, none of the program's own files by device and inode,
    a hard link included), so that nothing put at the path after the check can take the trace.
*/
class TraceFile
{
public:
    /** Opens file for the trace; none, with why in a sentence, when no trace can go there. folders: the folders
        whose files are the program's own (the settings folders, the real one and the trial's). */
    [[nodiscard]] static std::unique_ptr<TraceFile> open(const juce::File& file, const juce::Array<juce::File>& folders,
                                                         juce::String& refusal);
    /** Closes the file; one it made that was never written is removed. */
    ~TraceFile();

    /** Writes the trace, and the simulated device's own when there is one, replacing what the file held; false when
        it could not be written all the way. */
    bool write(const Quorvel::Platform::HostTrace& trace, zephsim::SimulatedZephDrum* device);

private:
    TraceFile(juce::File file, int descriptor, bool made);

    const juce::File file;
    /** The open file (-1 on Windows, where the file is written by its path). */
    int descriptor = -1;
    const bool made;
    bool written = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TraceFile)
};

} // namespace Kitrestore
