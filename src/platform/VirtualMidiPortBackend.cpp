/*
 * Plays MIDI ports by name, without a driver. An input message goes from deliverToInput() through
 * a queue to run(), which stamps it and offers it to the open input ports; each passes on what
 * carries its own name. Output takes no queue: sendMessageNow() looks up the receiver at each send
 * and calls it directly. Lists, queue and thread live in one State shared by the backend and its
 * open ports.
 */
#include "VirtualMidiPortBackend.h"
#include "Timeouts.h"

#include <deque>
#include <vector>

namespace Quorvel::Platform
{

class VirtualInputPort;

// The backend and its open ports own this together, so an open port outlives the backend, and the
// thread ends with the last owner.
struct VirtualMidiPortBackend::State final : private juce::Thread
{
    State()
        : juce::Thread("VirtualMidiDelivery")
    {
        startThread();
    }

    ~State() override
    {
        signalThreadShouldExit();
        pending.signal();
        stopThread(5000);
    }

    struct Output
    {
        juce::String name;
        std::shared_ptr<Receiver> receiver;
    };

    struct Queued
    {
        juce::String input;
        juce::MidiMessage message;
    };

    juce::CriticalSection listLock; // guards the port lists and the queue
    juce::StringArray inputs;
    juce::StringArray heldElsewhere; // listed, but another program holds them
    juce::String unavailable;        // why no port can be listed, when playing a system without MIDI
    std::vector<Output> outputs;
    std::deque<Queued> queue;
    juce::WaitableEvent pending;
    // Manual reset: it stays signalled, letting every waiter through, until deliverToInput()
    // queues the next message.
    juce::WaitableEvent drained{true};

    // Held while a message is handed to the open ports, so that stop() can wait for a delivery in progress.
    juce::CriticalSection deliveryLock;
    juce::Array<VirtualInputPort*> openInputs;

    void run() override;
};

class VirtualInputPort final : public MidiInputPort
{
public:
    VirtualInputPort(std::shared_ptr<VirtualMidiPortBackend::State> s, juce::String n, juce::MidiInputCallback& cb)
        : state(std::move(s))
        , name(std::move(n))
        , callback(cb)
    {
        const juce::ScopedLock sl(state->deliveryLock);
        state->openInputs.add(this);
    }

    ~VirtualInputPort() override
    {
        // Waits out a delivery in progress on the delivery thread, so the array does not change
        // while run() walks it.
        const juce::ScopedLock sl(state->deliveryLock);
        state->openInputs.removeFirstMatchingValue(this);
    }

    [[nodiscard]] juce::String getName() const override { return name; }

    void start() override
    {
        const juce::ScopedLock sl(state->deliveryLock);
        started = true;
    }

    void stop() override
    {
        const juce::ScopedLock sl(state->deliveryLock);
        started = false;
    }

    void deliver(const juce::String& inputName, const juce::MidiMessage& message)
    {
        // Called with deliveryLock held, which also guards started. Two open ports of one name
        // both get the message; one not yet started drops it.
        if (started && inputName == name)
            callback.handleIncomingMidiMessage(nullptr, message);
    }

private:
    std::shared_ptr<VirtualMidiPortBackend::State> state;
    juce::String name;
    juce::MidiInputCallback& callback;
    bool started = false;
};

class VirtualOutputPort final : public MidiOutputPort
{
public:
    VirtualOutputPort(std::shared_ptr<VirtualMidiPortBackend::State> s, juce::String n)
        : state(std::move(s))
        , name(std::move(n))
    {
    }

    [[nodiscard]] juce::String getName() const override { return name; }

    void sendMessageNow(const juce::MidiMessage& message) override
    {
        std::shared_ptr<VirtualMidiPortBackend::Receiver> receiver;
        {
            // The lock covers only the lookup. The copied pointer keeps the receiver alive if the
            // output is unplugged meanwhile, and the receiver can take its time without holding up
            // the lists.
            const juce::ScopedLock sl(state->listLock);
            for (const auto& output : state->outputs)
                if (output.name == name)
                    receiver = output.receiver;
        }

        if (receiver != nullptr && *receiver)
            (*receiver)(message);
    }

private:
    std::shared_ptr<VirtualMidiPortBackend::State> state;
    juce::String name;
};

void VirtualMidiPortBackend::State::run()
{
    while (!threadShouldExit())
    {
        Queued next;
        {
            const juce::ScopedLock sl(listLock);
            if (queue.empty())
            {
                // Reached only after the previous message has been through deliver(), since this
                // thread does both: taking the last message off the queue does not yet count as
                // drained.
                drained.signal();
                next.input = {};
            }
            else
            {
                next = std::move(queue.front());
                queue.pop_front();
            }
        }

        if (next.input.isEmpty())
        {
            pending.wait(Quorvel::Platform::Timeouts::virtualPortIdleWakeMs);
            continue;
        }

        // A real driver stamps each message with the time it arrived; the program's collectors rely on that.
        next.message.setTimeStamp(juce::Time::getMillisecondCounterHiRes() * 0.001);

        // listLock is free by now, so other threads can queue while a callback runs. A callback
        // may call deliverToInput(), which takes listLock inside deliveryLock; taking the two the
        // other way round elsewhere could deadlock.
        const juce::ScopedLock sl(deliveryLock);
        for (auto* port : openInputs)
            port->deliver(next.input, next.message);
    }
}

VirtualMidiPortBackend::VirtualMidiPortBackend()
    : state(std::make_shared<State>())
{
}

VirtualMidiPortBackend::~VirtualMidiPortBackend() = default;

void VirtualMidiPortBackend::plugInput(const juce::String& name)
{
    const juce::ScopedLock sl(state->listLock);
    state->inputs.addIfNotAlreadyThere(name);
}

void VirtualMidiPortBackend::plugOutput(const juce::String& name, Receiver receiver)
{
    const juce::ScopedLock sl(state->listLock);
    for (auto& output : state->outputs)
    {
        if (output.name == name)
        {
            // A new object, not an assignment into the old one, which a send on another thread may
            // be calling. Ports already open use the new receiver from their next send.
            output.receiver = std::make_shared<Receiver>(std::move(receiver));
            return;
        }
    }
    state->outputs.push_back({name, std::make_shared<Receiver>(std::move(receiver))});
}

void VirtualMidiPortBackend::unplugInput(const juce::String& name)
{
    const juce::ScopedLock sl(state->listLock);
    // Messages already queued still reach open ports: the list is checked on queueing, not on
    // delivery.
    state->inputs.removeString(name);
}

void VirtualMidiPortBackend::unplugOutput(const juce::String& name)
{
    const juce::ScopedLock sl(state->listLock);
    state->outputs.erase(std::remove_if(state->outputs.begin(), state->outputs.end(),
                                        [&](const State::Output& o) { return o.name == name; }),
                         state->outputs.end());
}

void VirtualMidiPortBackend::deliverToInput(const juce::String& name, const juce::MidiMessage& message)
{
    {
        const juce::ScopedLock sl(state->listLock);
        if (!state->inputs.contains(name))
            return;
        // Reset and push share the lock under which run() signals, so drained cannot be signalled
        // while this message is still queued.
        state->drained.reset();
        state->queue.push_back({name, message});
    }
    state->pending.signal();
}

bool VirtualMidiPortBackend::waitUntilDelivered(int timeoutMs)
{
    // An input callback must not wait here: it runs on the very thread that would signal.
    return state->drained.wait(timeoutMs);
}

juce::StringArray VirtualMidiPortBackend::getInputNames()
{
    const juce::ScopedLock sl(state->listLock);
    return state->inputs;
}

juce::StringArray VirtualMidiPortBackend::getOutputNames()
{
    const juce::ScopedLock sl(state->listLock);
    juce::StringArray names;
    for (const auto& output : state->outputs)
        names.add(output.name);
    return names;
}

void VirtualMidiPortBackend::setHeldElsewhere(const juce::String& name, bool held)
{
    const juce::ScopedLock sl(state->listLock);
    if (held)
        state->heldElsewhere.addIfNotAlreadyThere(name);
    else
        state->heldElsewhere.removeString(name);
}

void VirtualMidiPortBackend::setUnavailableReason(const juce::String& reason)
{
    const juce::ScopedLock sl(state->listLock);
    state->unavailable = reason;
}

juce::String VirtualMidiPortBackend::unavailableReason()
{
    const juce::ScopedLock sl(state->listLock);
    return state->unavailable;
}

bool VirtualMidiPortBackend::isHeldElsewhere(const juce::String& name) const
{
    const juce::ScopedLock sl(state->listLock);
    return state->heldElsewhere.contains(name);
}

std::unique_ptr<MidiInputPort> VirtualMidiPortBackend::openInput(int index, juce::MidiInputCallback& callback)
{
    // The index counts in the list as it is now: with A, B and C plugged in, 1 opens B, but C once
    // A is unplugged.
    const auto names = getInputNames();
    if (!juce::isPositiveAndBelow(index, names.size()) || isHeldElsewhere(names[index]))
        return {};
    return std::make_unique<VirtualInputPort>(state, names[index], callback);
}

std::unique_ptr<MidiOutputPort> VirtualMidiPortBackend::openOutput(int index)
{
    const auto names = getOutputNames();
    if (!juce::isPositiveAndBelow(index, names.size()) || isHeldElsewhere(names[index]))
        return {};
    // The port keeps the name, not the index, so later changes to the list do not redirect it.
    return std::make_unique<VirtualOutputPort>(state, names[index]);
}

} // namespace Quorvel::Platform
