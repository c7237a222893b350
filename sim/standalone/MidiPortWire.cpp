/*
 * Carries the device's messages over JUCE MIDI ports: what arrives at the input goes to the
 * receiver on JUCE's MIDI thread, and send writes to the output. The factories only prepare a
 * wire; ports are opened by plugIn and closed by unplug, which may be repeated in turn. A mutex
 * guards the two port pointers, while the time of the last message is atomic and needs no lock.
 */
#include "MidiPortWire.h"

namespace zephsim
{

namespace
{
/** The identifier of the port named name: the exact name first, then one that contains it (ALSA adds a number,
    Windows a prefix). */
juce::String findPort(const juce::Array<juce::MidiDeviceInfo>& ports, const juce::String& name)
{
    // A separate pass, so that a longer name listed earlier, such as "Drum 2", is not taken for
    // "Drum".
    for (const auto& port : ports)
        if (port.name == name)
            return port.identifier;
    for (const auto& port : ports)
        if (port.name.containsIgnoreCase(name))
            return port.identifier;
    return {};
}

// Plain ticks instead of a time point, so that the value fits an atomic integer.
std::chrono::steady_clock::rep now()
{
    return std::chrono::steady_clock::now().time_since_epoch().count();
}
} // namespace

MidiPortWire::MidiPortWire(juce::String inputPortName, juce::String outputPortName, bool makeOwnPorts)
    : inputName(std::move(inputPortName))
    , outputName(std::move(outputPortName))
    , own(makeOwnPorts)
    , lastHeard(now())
{
}

// Stops the input while the receiver it calls still exists.
MidiPortWire::~MidiPortWire()
{
    unplug();
}

std::unique_ptr<MidiPortWire> MidiPortWire::ownPorts(const juce::String& portName)
{
    return std::unique_ptr<MidiPortWire>(new MidiPortWire(portName, portName, true));
}

// Leaves why untouched on success. If both ports are absent, only the input is named.
std::unique_ptr<MidiPortWire> MidiPortWire::existingPorts(const juce::String& inputPortName,
                                                          const juce::String& outputPortName, juce::String& why)
{
    if (findPort(juce::MidiInput::getAvailableDevices(), inputPortName).isEmpty())
        why = "There is no MIDI input named \"" + inputPortName + "\".";
    else if (findPort(juce::MidiOutput::getAvailableDevices(), outputPortName).isEmpty())
        why = "There is no MIDI output named \"" + outputPortName + "\".";
    else
        return std::unique_ptr<MidiPortWire>(new MidiPortWire(inputPortName, outputPortName, false));
    return nullptr;
}

// Returns nothing even if a port could not be opened; isOpen tells. Any ports still open are
// closed first.
void MidiPortWire::plugIn(Receiver messageReceiver)
{
    unplug();
    std::unique_ptr<juce::MidiInput> newInput;
    std::unique_ptr<juce::MidiOutput> newOutput;
    if (own)
    {
        newInput = juce::MidiInput::createNewDevice(inputName, this);
        newOutput = juce::MidiOutput::createNewDevice(outputName);
    }
    else
    {
        // Found again each time: a device that came back may have other identifiers.
        if (const auto in = findPort(juce::MidiInput::getAvailableDevices(), inputName); in.isNotEmpty())
            newInput = juce::MidiInput::openDevice(in, this);
        if (const auto out = findPort(juce::MidiOutput::getAvailableDevices(), outputName); out.isNotEmpty())
            newOutput = juce::MidiOutput::openDevice(out);
    }
    const std::lock_guard<std::mutex> guard(lock);
    receiver = std::move(messageReceiver);
    output = std::move(newOutput);
    input = std::move(newInput);
    // Started last, because messages may come in at once and the callback calls the receiver
    // without testing it.
    if (input != nullptr)
        input->start();
}

// Does nothing more on a second call, since the pointers have been moved out. The output closes
// when oldOutput goes out of scope.
void MidiPortWire::unplug()
{
    std::unique_ptr<juce::MidiInput> oldInput;
    std::unique_ptr<juce::MidiOutput> oldOutput;
    {
        const std::lock_guard<std::mutex> guard(lock);
        oldInput = std::move(input);
        oldOutput = std::move(output);
    }
    // Stopped outside the lock: the input's thread may be inside the receiver, which sends.
    if (oldInput != nullptr)
        oldInput->stop();
}

// Drops the message while there is no output. Holding the lock through the send keeps unplug from
// taking the port away halfway.
void MidiPortWire::send(const std::vector<std::uint8_t>& message)
{
    const std::lock_guard<std::mutex> guard(lock);
    if (output != nullptr)
        output->sendMessageNow(juce::MidiMessage(message.data(), static_cast<int>(message.size())));
}

bool MidiPortWire::portsListed() const
{
    return own || (findPort(juce::MidiInput::getAvailableDevices(), inputName).isNotEmpty() &&
                   findPort(juce::MidiOutput::getAvailableDevices(), outputName).isNotEmpty());
}

bool MidiPortWire::isOpen() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return input != nullptr && output != nullptr;
}

std::chrono::steady_clock::duration MidiPortWire::quietFor() const
{
    return std::chrono::steady_clock::duration(now() - lastHeard.load());
}

juce::String MidiPortWire::describe() const
{
    if (own)
        return "its own ports \"" + inputName + "\"";
    return "input \"" + inputName + "\" and output \"" + outputName + "\"";
}

// Runs on JUCE's MIDI thread and must not hold the lock here: the receiver may call send, which
// takes the same non-recursive mutex and would deadlock.
void MidiPortWire::handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message)
{
    lastHeard = now();
    const auto* data = message.getRawData();
    receiver(std::vector<std::uint8_t>(data, data + message.getRawDataSize()));
}

} // namespace zephsim
