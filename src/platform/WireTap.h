#pragma once

#include "DeviceMidiQueue.h"
#include "WireLog.h"

#include <functional>

namespace Quorvel::Platform
{

/**
    Where the device link notes what crosses the wire: each message just before the MIDI driver takes it, with how
    many messages had arrived from the device by then, and each SysEx message from the device as it is dispatched.
    It keeps the wire log, and passes both to a watcher (the upload's driver) and a trace (the command line's
    --trace) while they are set. The device output's sending thread shares it, and may outlive the hub when its
    driver is stuck; the hub detaches it as it goes.
*/
class WireTap
{
public:
    /** tag: what the message was queued with; mark: the messages arrived from the device so far. */
    using Watcher = std::function<void(juce::uint64 tag, juce::uint64 mark)>;
    /** A whole message, either way. */
    using Trace = std::function<void(WireLog::Direction direction, const juce::uint8* data, int size)>;

    explicit WireTap(const DeviceMidiQueue& arrivals)
        : queue(&arrivals)
    {
    }

    /** A message is about to go to the driver; the output's sending thread. */
    void handingOver(juce::uint64 tag, const juce::MidiMessage& message)
    {
        const juce::SpinLock::ScopedLockType sl(lock);
        if (queue == nullptr)
            return;
        // The mark is taken before the driver call: a fast device answers before that call returns.
        const auto mark = queue->arrivedSoFar();
        if (message.isSysEx())
        {
            wireLog.record(WireLog::Direction::toDevice, message.getRawData(), message.getRawDataSize());
            if (trace)
                trace(WireLog::Direction::toDevice, message.getRawData(), message.getRawDataSize());
        }
        if (watcher && tag != 0)
            watcher(tag, mark);
    }

    /** A SysEx message from the device is being dispatched; on the thread that dispatches it (the SysEx inbox's,
        never the audio callback's). */
    void arrived(const juce::uint8* data, int size)
    {
        wireLog.record(WireLog::Direction::fromDevice, data, size);
        const juce::SpinLock::ScopedLockType sl(lock);
        if (trace)
            trace(WireLog::Direction::fromDevice, data, size);
    }

    /** Sets or (with an empty one) clears the watcher; any thread. */
    void setWatcher(Watcher newWatcher)
    {
        const juce::SpinLock::ScopedLockType sl(lock);
        std::swap(watcher, newWatcher);
    }

    /** Sets or clears the trace; any thread. */
    void setTrace(Trace newTrace)
    {
        const juce::SpinLock::ScopedLockType sl(lock);
        std::swap(trace, newTrace);
    }

    /** The hub is going: nothing is passed on from now on. */
    void detach()
    {
        const juce::SpinLock::ScopedLockType sl(lock);
        queue = nullptr;
        watcher = {};
        trace = {};
    }

    [[nodiscard]] const WireLog& getWireLog() const noexcept { return wireLog; }

private:
    juce::SpinLock lock;
    const DeviceMidiQueue* queue; // under lock
    Watcher watcher;              // under lock
    Trace trace;                  // under lock
    WireLog wireLog;              // its own lock

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(WireTap)
};

} // namespace Quorvel::Platform
