/*
 * Carries the simulated device's raw bytes over a pair of virtual MIDI ports that share one name,
 * converting between byte vectors and JUCE types. Directions are the program's: the device sends
 * into the input port and hears what the program writes to the output port.
 */
#include "VirtualPortWire.h"

#include "SimulatedZephDrum.h"

namespace zephsim
{

juce::MemoryBlock toMemoryBlock(const Bytes& bytes)
{
    return juce::MemoryBlock(bytes.data(), bytes.size());
}

juce::Array<juce::MemoryBlock> toMemoryBlocks(const Pattern& pattern)
{
    juce::Array<juce::MemoryBlock> blocks;
    for (const auto& block : pattern)
        blocks.add(toMemoryBlock(block));
    return blocks;
}

VirtualPortWire::VirtualPortWire(Quorvel::Platform::VirtualMidiPortBackend& backend, std::string portName)
    : ports(backend)
    , name(portName)
{
}

void VirtualPortWire::plugIn(Receiver receiver)
{
    ports.plugInput(name);
    // The callback owns the receiver by move, so it does not depend on the caller's copy. The
    // receiver gets its own copy of the bytes, since the raw data belongs to the JUCE message.
    ports.plugOutput(name,
                     [receiver = std::move(receiver)](const juce::MidiMessage& message)
                     {
                         const auto* data = message.getRawData();
                         receiver(Bytes(data, data + message.getRawDataSize()));
                     });
}

void VirtualPortWire::unplug()
{
    ports.unplugInput(name);
    ports.unplugOutput(name);
}

void VirtualPortWire::send(const Bytes& message)
{
    // JUCE takes the length as an int and expects one whole message of at least one byte.
    ports.deliverToInput(name, juce::MidiMessage(message.data(), static_cast<int>(message.size())));
}

void VirtualPortWire::setHeldElsewhere(bool held)
{
    ports.setHeldElsewhere(name, held);
}

// Lives here, beside the adapter, so that the device itself needs nothing of the program.
SimulatedZephDrum::SimulatedZephDrum(Quorvel::Platform::VirtualMidiPortBackend& backend, std::string portName,
                                     bool plugInNow)
    : SimulatedZephDrum(std::make_unique<VirtualPortWire>(backend, portName), portName, plugInNow)
{
}

} // namespace zephsim
