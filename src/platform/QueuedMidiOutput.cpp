#include "QueuedMidiOutput.h"

#include "../toolkit/Stopwatch.h"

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

    static constexpr int tagBytes = 8;

    /** Queues size bytes as one record: two length bytes, the tag, then the message. Producers hold producerLock. */
    bool push(const juce::uint8* data, int size, juce::uint64 tag)
    {
        const juce::SpinLock::ScopedLockType sl(producerLock);
        const int total = size + 2 + tagBytes;
        if (size <= 0 || size > 0xFFFF || fifo.getFreeSpace() < total)
            return false;
        {
            const auto scope = fifo.write(total);
            auto put = [&](int i, juce::uint8 byte)
            {
                const auto at = i < scope.blockSize1 ? scope.startIndex1 + i : scope.startIndex2 + i - scope.blockSize1;
                ring[static_cast<size_t>(at)] = byte;
            };
            put(0, static_cast<juce::uint8>(size & 0xFF));
            put(1, static_cast<juce::uint8>(size >> 8));
            for (int i = 0; i < tagBytes; ++i)
                put(i + 2, static_cast<juce::uint8>(tag >> (8 * i)));
            for (int i = 0; i < size; ++i)
                put(i + 2 + tagBytes, data[i]);
        }
        ++queued;
        return true;
    }

    /** Takes the next record's tag into scratchTag and its message into scratch; the sending thread only. */
    bool pop()
    {
        if (fifo.getNumReady() < 2)
            return false;
        auto take = [this](int count)
        {
            scratch.resize(static_cast<size_t>(count));
            const auto scope = fifo.read(count);
            for (int i = 0; i < count; ++i)
                scratch[static_cast<size_t>(i)] = ring[static_cast<size_t>(
                    i < scope.blockSize1 ? scope.startIndex1 + i : scope.startIndex2 + i - scope.blockSize1)];
        };
        take(2);
        const int size = scratch[0] | (scratch[1] << 8);
        take(tagBytes);
        scratchTag = 0;
        for (int i = 0; i < tagBytes; ++i)
            scratchTag |= static_cast<juce::uint64>(scratch[static_cast<size_t>(i)]) << (8 * i);
        take(size);
        return true;
    }

    void sendNow(const juce::MidiMessage& message)
    {
        sendStarted = juce::Time::getMillisecondCounter();
        sending = true;
        port->sendMessageNow(message);
        sending = false;
    }

    void run()
    {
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
                wake.wait(-1);
            }
        }
        finished.signal();
    }

    std::unique_ptr<MidiOutputPort> port;
    const juce::String name;
    juce::AbstractFifo fifo{capacityBytes};
    std::vector<juce::uint8> ring = std::vector<juce::uint8>(static_cast<size_t>(capacityBytes));
    const HandOver handOver;
    std::vector<juce::uint8> scratch; // the sending thread's
    juce::uint64 scratchTag = 0;      // the sending thread's
    juce::SpinLock producerLock;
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
    if (!state->push(message.getRawData(), message.getRawDataSize(), tag))
        return false;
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
    const auto messages = state->queued.load();
    const auto ticks = state->ticksQueued.load();
    while (state->sent.load() < messages || state->ticksSent.load() < ticks)
    {
        if (stopwatch.remainingMs(timeoutMs) == 0)
            return false;
        juce::Thread::sleep(1);
    }
    return true;
}

} // namespace Quorvel::Platform
