#pragma once

// The simulated device's ports as the program's in-process virtual MIDI ports, for the tests, the demo and the
// command line's --simulate.

#include "DeviceWire.h"
#include "ZephDrumModel.h"

#include <platform/VirtualMidiPortBackend.h>

#include <string>

namespace zephsim
{

/** A device byte string as a JUCE block, for comparing the device's slots with the program's data. */
[[nodiscard]] juce::MemoryBlock toMemoryBlock(const Bytes& bytes);
/** A device pattern's 13 blocks as JUCE blocks. */
[[nodiscard]] juce::Array<juce::MemoryBlock> toMemoryBlocks(const Pattern& pattern);

/** An input and an output of one name among the program's virtual ports. */
class VirtualPortWire final : public DeviceWire
{
public:
    /** The ports named portName in backend, which must outlive the wire. */
    VirtualPortWire(Quorvel::Platform::VirtualMidiPortBackend& backend, std::string portName);

    void plugIn(Receiver receiver) override;
    void unplug() override;
    void send(const Bytes& message) override;
    void setHeldElsewhere(bool held) override;

private:
    Quorvel::Platform::VirtualMidiPortBackend& ports;
    const juce::String name;
};

} // namespace zephsim
