#pragma once

#include "MidiPortBackend.h"

#include <atomic>
#include <functional>
#include <memory>

namespace Quorvel::Platform
{

/**
    One MIDI output served by a thread of its own: callers only queue, and the thread hands each message to the
    driver in the order it was queued. A driver call can take a message's whole wire time, or never return, so
    no caller (the audio callback least of all) ever makes one. MIDI clock ticks go ahead of the queue, so that
    a tick is at most one message late however long the queue.

    A send that does not return within its bound makes the output count as stuck; the owner then lets it go.
    Letting go never waits for a stuck send: the thread and the port it is stuck in are left to end by
    themselves if the driver ever returns, and die with the program otherwise.
*/
class QueuedMidiOutput
{
public:
    /** Bytes of messages that can wait at once; a message that does not fit is dropped. */
    static constexpr int capacityBytes = 64 * 1024;

    /** Called on the sending thread just before each queued message goes to the driver, with the tag it was queued
        with: a fast device can answer before the driver call returns, so "sent" means from here on. */
    using HandOver = std::function<void(juce::uint64 tag, const juce::MidiMessage& message)>;

    /** Takes the port and starts the sending thread; letting go of the output waits closeWaitMs at most for a
        send under way. handOver may be empty. */
    QueuedMidiOutput(std::unique_ptr<MidiOutputPort> port, int closeWaitMs, HandOver handOver = {});
    /** Stops the thread after the message under way, if any; waits the close wait at most for that send, so a
        stuck one is let go. What is still queued is dropped, as for a port that closes. */
    ~QueuedMidiOutput();

    /** The port's name as the system lists it. */
    [[nodiscard]] juce::String getName() const;

    /** Queues one message with a tag for the hand-over call; any thread. It never waits for the driver and never
        allocates: it takes a short spin lock and wakes the sending thread (an event whose signal takes a lock of
        its own for a moment). False when it did not fit. */
    bool send(const juce::MidiMessage& message, juce::uint64 tag = 0);
    /** Queues one MIDI clock tick ahead of the other messages; any thread, waiting and allocating as send() does. */
    void sendClockTick();

    /** Whether a send has been under way for at least boundMs (the driver has not taken its message). */
    [[nodiscard]] bool isStuck(int boundMs) const;
    /** Blocks until everything queued so far has been sent, or the time-out passes; true if it was. */
    bool waitUntilSent(int timeoutMs) const;

    struct State;

private:
    std::shared_ptr<State> state;
    int closeWaitMs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QueuedMidiOutput)
};

} // namespace Quorvel::Platform
