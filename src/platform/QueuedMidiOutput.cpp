/*
 * Sends MIDI to one port from a detached thread, while callers only push into a ring or raise a
 * tick count and then signal an event. The object and its thread share one State, which lasts
 * until both have let go of it. Pairs of counters, queued against sent, let waitUntilSent() follow
 * the progress by polling.
 */
#include "QueuedMidiOutput.h"
#include "Timeouts.h"

#include <toolkit/RecordRing.h>
#include <toolkit/Stopwatch.h>

#include <thread>
#include <vector>

namespace Quorvel::Platform
{

struct QueuedMidiOutput::State
{
    State(std::unique_ptr<MidiOutputPort> p, HandOver h)
        : port(std::move(p))
        , name(port->getName())
        , handOver(std::move(h))
    {
    }

    /** Takes the next message and its tag into scratch and scratchTag; the sending thread only. */
    bool pop() { return queue.pop(scratch, scratchTag); }

    // The start time is stored before the flag is raised, so that isStuck() cannot pair this send
    // with the start of the one before it and report a stuck port too early.
    void sendNow(const juce::MidiMessage& message)
    {
        sendStarted = juce::Time::getMillisecondCounter();
        sending = true;
        port->sendMessageNow(message);
        sending = false;
    }

    void run()
    {
        // Each turn sends one tick or one message and then looks at the ticks again: with 3 ticks
        // and 5 messages waiting, the ticks go first, and a tick arriving during message 2 goes
        // out before message 3.
        while (!stopping)
        {
            if (pendingTicks.load() > 0)
            {
                --pendingTicks;
                sendNow(juce::MidiMessage::midiClock());
                ++ticksSent;
            }
            else if (pop())
            {
                const juce::MidiMessage message(scratch.data(), static_cast<int>(scratch.size()));
                if (handOver)
                    handOver(scratchTag, message);
                sendNow(message);
                ++sent;
            }
            else
            {
                // The event resets itself and remembers a signal given before the wait, so work
                // queued just after both checks still wakes the thread.
                wake.wait(-1);
            }
        }
        finished.signal();
    }

    // Declared before name, which is read from it: members are initialised in this order.
    std::unique_ptr<MidiOutputPort> port;
    const juce::String name;
    Brisk::RecordRing queue{capacityBytes};
    const HandOver handOver;
    std::vector<juce::uint8> scratch; // the sending thread's
    juce::uint64 scratchTag = 0;      // the sending thread's
    std::atomic<juce::uint64> queued{0}, sent{0}, ticksQueued{0}, ticksSent{0};
    std::atomic<int> pendingTicks{0};
    std::atomic<juce::uint32> sendStarted{0};
    std::atomic<bool> sending{false}, stopping{false};
    juce::WaitableEvent wake, finished{true};
};

QueuedMidiOutput::QueuedMidiOutput(std::unique_ptr<MidiOutputPort> port, int closeWait, HandOver handOver)
    : state(std::make_shared<State>(std::move(port), std::move(handOver)))
    , closeWaitMs(closeWait)
{
    std::thread([s = state] { s->run(); }).detach();
}

QueuedMidiOutput::~QueuedMidiOutput()
{
    // Set before the signal; the other way round, the thread could wake, find nothing to stop for
    // and sleep again.
    state->stopping = true;
    state->wake.signal();
    // The thread holds its own share of the state, so one that is stuck in the driver is simply not waited for.
    state->finished.wait(closeWaitMs);
}

juce::String QueuedMidiOutput::getName() const
{
    return state->name;
}

bool QueuedMidiOutput::send(const juce::MidiMessage& message, juce::uint64 tag)
{
    if (!state->queue.push(message.getRawData(), message.getRawDataSize(), tag))
        return false;
    // Counted only once the push succeeded, since waitUntilSent() would otherwise wait for a
    // dropped message until its time-out.
    ++state->queued;
    state->wake.signal();
    return true;
}

void QueuedMidiOutput::sendClockTick()
{
    ++state->ticksQueued;
    ++state->pendingTicks;
    state->wake.signal();
}

bool QueuedMidiOutput::isStuck(int boundMs) const
{
    return state->sending.load() &&
           Brisk::Stopwatch::elapsedBetween(state->sendStarted.load(), juce::Time::getMillisecondCounter()) >=
               static_cast<juce::uint32>(boundMs);
}

bool QueuedMidiOutput::waitUntilSent(int timeoutMs) const
{
    const Brisk::Stopwatch stopwatch;
    // The goals are fixed on entry, so later messages do not raise them: with 5 queued and 3 sent,
    // it returns at 5 sent even if 9 are queued by then.
    const auto messages = state->queued.load();
    const auto ticks = state->ticksQueued.load();
    while (state->sent.load() < messages || state->ticksSent.load() < ticks)
    {
        if (stopwatch.remainingMs(timeoutMs) == 0)
            return false;
        juce::Thread::sleep(Quorvel::Platform::Timeouts::catchUpPollMs);
    }
    return true;
}

} // namespace Quorvel::Platform
