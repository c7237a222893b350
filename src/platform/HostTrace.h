#pragma once

#include "WireTap.h"

#include <mutex>
#include <string>
#include <vector>

namespace Quorvel::Platform
{

/**
    The program's own record of every SysEx message between it and the drum machine, whole: each message as the
    MIDI driver takes it ("->"), each one from the device as it is dispatched ("<-"), with milliseconds since the
    trace began, and notes ("#") where the program decided something. It works on real ports as on simulated ones;
    an upload's log from a real device replays through the upload's plan.
*/
class HostTrace
{
public:
    HostTrace() = default;
    /** Lets go of the tap it watches, if any. */
    ~HostTrace();

    /** Starts recording what crosses tap; until detach() or the end. */
    void attach(WireTap& tap);
    /** Stops recording. */
    void detach();
    /** Adds a note in its place among the messages; any thread. */
    void note(const std::string& text);

    /** The lines so far, each ending in a newline. */
    [[nodiscard]] std::string text() const;

private:
    void record(WireLog::Direction direction, const juce::uint8* data, int size);
    [[nodiscard]] std::string stamp(const char* kind);

    mutable std::mutex lock;
    std::vector<std::string> lines; // under lock
    double origin = -1.0;           // under lock
    WireTap* watched = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(HostTrace)
};

} // namespace Quorvel::Platform
