#include "DevicePorts.h"

#include <toolkit/Stopwatch.h>

namespace Quorvel::Platform
{

DevicePorts::DevicePorts(MidiPortBackend& portBackend, juce::MidiInputCallback& inputCallback, Waits portWaits,
                         QueuedMidiOutput::HandOver outputHandOver, Listener& portListener)
    : backend(portBackend)
    , callback(inputCallback)
    , waits(portWaits)
    , handOver(std::move(outputHandOver))
    , listener(portListener)
{
}

DevicePorts::~DevicePorts()
{
    closeAll();
}

void DevicePorts::readLists()
{
    auto inputs = backend.getInputNames();
    auto outputs = backend.getOutputNames();
    if (inputs != inputNames)
        inputBackoff.portListChanged();
    if (outputs != outputNames)
        outputBackoff.portListChanged();
    inputNames = std::move(inputs);
    outputNames = std::move(outputs);

    int cutOff = 0;
    juce::String inputName;
    {
        const juce::ScopedLock sl(lock);
        if (input != nullptr)
        {
            cutOff = input->takeCutOffMessages();
            inputName = input->getName();
        }
    }
    if (cutOff > 0)
        listener.inputCutOff(inputName, cutOff);
}

void DevicePorts::tellCutOff(MidiInputPort& port)
{
    if (const int count = port.takeCutOffMessages(); count > 0)
        listener.inputCutOff(port.getName(), count);
}

bool DevicePorts::shouldOpenOutput(int index, juce::uint32 nowMs)
{
    if (stuckOutputClosedAt.has_value() &&
        (index < 0 || Brisk::Stopwatch::elapsedBetween(*stuckOutputClosedAt, nowMs) >=
                          static_cast<juce::uint32>(waits.stuckReopenMs)))
        stuckOutputClosedAt.reset();
    if (index < 0)
        outputBackoff.ended();
    updateHeld();
    // A port another program holds is tried again on its back-off, not at every poll: opening it may block.
    return index >= 0 && !isOutputOpen() && !stuckOutputClosedAt.has_value() && outputBackoff.shouldTry(nowMs);
}

bool DevicePorts::shouldOpenInput(int index, juce::uint32 nowMs)
{
    if (index < 0)
        inputBackoff.ended();
    updateHeld();
    return index >= 0 && !isInputOpen() && inputBackoff.shouldTry(nowMs);
}

juce::String DevicePorts::openOutput(int index)
{
    auto port = backend.openOutput(index);
    noteOpen(outputBackoff, backend.getOutputNames()[index], port != nullptr);
    juce::String name;
    std::shared_ptr<QueuedMidiOutput> opened;
    if (port != nullptr)
    {
        name = port->getName();
        opened = std::make_shared<QueuedMidiOutput>(std::move(port), waits.outputCloseMs, handOver);
    }
    {
        const juce::ScopedLock sl(lock);
        std::swap(output, opened);
    }
    opened.reset(); // the one replaced, outside the lock
    return name;
}

juce::String DevicePorts::openInput(int index)
{
    // Out under the lock, stopped and let go outside it: the driver can take its time over both.
    std::unique_ptr<MidiInputPort> port;
    {
        const juce::ScopedLock sl(lock);
        port = std::move(input);
    }
    if (port != nullptr)
    {
        port->stop();
        tellCutOff(*port);
    }
    port.reset();

    port = backend.openInput(index, callback);
    noteOpen(inputBackoff, backend.getInputNames()[index], port != nullptr);
    juce::String name;
    if (port != nullptr)
    {
        name = port->getName();
        port->start();
    }
    {
        const juce::ScopedLock sl(lock);
        input = std::move(port);
    }
    return name;
}

bool DevicePorts::closeOutput()
{
    std::shared_ptr<QueuedMidiOutput> closing;
    {
        const juce::ScopedLock sl(lock);
        if (output == nullptr)
            return false;
        closing = std::move(output);
    }
    // Outside the lock: letting go may wait a moment for the message being sent (never for a stuck one).
    closing.reset();
    return true;
}

bool DevicePorts::closeInput()
{
    std::unique_ptr<MidiInputPort> closing;
    {
        const juce::ScopedLock sl(lock);
        if (input == nullptr)
            return false;
        closing = std::move(input);
    }
    closing->stop();
    tellCutOff(*closing);
    return true;
}

bool DevicePorts::closeStuckOutput()
{
    stuckOutputClosedAt = juce::Time::getMillisecondCounter();
    ++stuckOutputs;
    return closeOutput();
}

void DevicePorts::closeAll()
{
    std::unique_ptr<MidiInputPort> closingInput;
    std::shared_ptr<QueuedMidiOutput> closingOutput;
    {
        const juce::ScopedLock sl(lock);
        closingInput = std::move(input);
        closingOutput = std::move(output);
    }
    // Outside the lock: stopping an input and letting go of an output can each take the driver a while.
    if (closingInput != nullptr)
        closingInput->stop();
    closingInput.reset();
    closingOutput.reset();
}

DevicePorts::Sent DevicePorts::send(const juce::MidiMessage& message)
{
    const juce::ScopedLock sl(lock);
    if (output == nullptr || input == nullptr)
        return {};
    if (message.isMidiClock())
    {
        output->sendClockTick();
        return {true, 0};
    }
    // Numbered under the lock, so the numbers run in the order of the queue.
    const auto tag = ++lastTag;
    return {true, output->send(message, tag) ? tag : 0};
}

bool DevicePorts::waitUntilSent(int timeoutMs) const
{
    std::shared_ptr<QueuedMidiOutput> waitingFor;
    {
        const juce::ScopedLock sl(lock);
        waitingFor = output;
    }
    // Waits without the lock, which senders take; the shared output outlives a close meanwhile.
    return waitingFor == nullptr || waitingFor->waitUntilSent(timeoutMs);
}

bool DevicePorts::isOutputStalled(int ms) const
{
    const juce::ScopedLock sl(lock);
    return output != nullptr && output->isStuck(ms);
}

bool DevicePorts::isOutputOpen() const
{
    const juce::ScopedLock sl(lock);
    return output != nullptr;
}

bool DevicePorts::isInputOpen() const
{
    const juce::ScopedLock sl(lock);
    return input != nullptr;
}

namespace
{
/** A port's number as the systems append or prepend it: 1 and up. */
bool isPortNumber(const juce::String& text)
{
    return text.length() >= 1 && text.length() <= 3 && text.containsOnly("0123456789") && text.getIntValue() >= 1;
}

/** "NAME MIDI n": ALSA names a USB MIDI device's ports after the card. */
bool isAlsaPortOf(const juce::String& listed, const juce::String& name)
{
    const auto prefix = name + DevicePorts::alsaPortInfix;
    return listed.startsWithIgnoreCase(prefix) && isPortNumber(listed.substring(prefix.length()));
}
} // namespace

bool DevicePorts::namesDevice(const juce::String& listed, const juce::String& name)
{
    if (name.isEmpty())
        return false;
    if (listed.equalsIgnoreCase(name) || isAlsaPortOf(listed, name))
        return true;
    // Windows numbers a second device of the same name: "2- NAME".
    const auto dash = listed.indexOf("- ");
    if (dash > 0 && isPortNumber(listed.substring(0, dash)) && listed.substring(dash + 2).equalsIgnoreCase(name))
        return true;
    // Wine's MIDI driver over ALSA names a port after its client and the port: "NAME - NAME MIDI n".
    const auto client = name + " - ";
    return listed.startsWithIgnoreCase(client) && isAlsaPortOf(listed.substring(client.length()), name);
}

int DevicePorts::indexOf(const juce::StringArray& names, const juce::String& name)
{
    if (name.isEmpty())
        return -1;
    for (int i = 0; i < names.size(); ++i)
        if (names[i].equalsIgnoreCase(name))
            return i;
    // No port has the name as it stands: the first that a system's way of naming it gives.
    for (int i = 0; i < names.size(); ++i)
        if (namesDevice(names[i], name))
            return i;
    return -1;
}

void DevicePorts::noteOpen(HeldPortBackoff& backoff, const juce::String& portName, bool opened)
{
    if (opened ? backoff.ended() : backoff.failed(juce::Time::getMillisecondCounter()))
        opened ? listener.portFreeAgain(portName) : listener.portUnavailable(portName);
    updateHeld();
}

void DevicePorts::updateHeld() noexcept
{
    held = inputBackoff.isHeld() || outputBackoff.isHeld();
}

} // namespace Quorvel::Platform
