/*
 * Adapts JUCE's MIDI devices to the port interfaces the rest of the program uses. Listing gives
 * names in JUCE's device order, and opening takes an index into a list fetched afresh at that
 * moment. An opened device is wrapped in a small class that owns it; on Windows, inputs go through
 * openWinMMInput() instead.
 */
#include "JuceMidiPortBackend.h"

#include "MidiSystem.h"
#include "WinMMInputPort.h"

namespace Quorvel::Platform
{
namespace
{

// Keeps the order and any duplicate names, so a name's position here is the index that openInput()
// or openOutput() expects while the device list is unchanged.
juce::StringArray namesOf(const juce::Array<juce::MidiDeviceInfo>& devices)
{
    juce::StringArray names;
    for (const auto& device : devices)
        names.add(device.name);
    return names;
}

class JuceInputPort final : public MidiInputPort
{
public:
    // The device must not be null: the other methods use it unchecked, so openInput() wraps it
    // only after a successful open.
    explicit JuceInputPort(std::unique_ptr<juce::MidiInput> in)
        : input(std::move(in))
    {
    }
    // Stops delivery before the device is destroyed, even if the owner never called stop().
    ~JuceInputPort() override { input->stop(); }

    [[nodiscard]] juce::String getName() const override { return input->getName(); }
    void start() override { input->start(); }
    void stop() override { input->stop(); }

private:
    std::unique_ptr<juce::MidiInput> input;
};

class JuceOutputPort final : public MidiOutputPort
{
public:
    explicit JuceOutputPort(std::unique_ptr<juce::MidiOutput> out)
        : output(std::move(out))
    {
    }

    [[nodiscard]] juce::String getName() const override { return output->getName(); }
    void sendMessageNow(const juce::MidiMessage& message) override { output->sendMessageNow(message); }

private:
    std::unique_ptr<juce::MidiOutput> output;
};

} // namespace

juce::StringArray JuceMidiPortBackend::getInputNames()
{
    // The reason is asked first, so JUCE's device listing is not touched at all when the system
    // can offer no ports.
    return MidiSystem::unavailableReason().isEmpty() ? namesOf(juce::MidiInput::getAvailableDevices())
                                                     : juce::StringArray();
}

juce::StringArray JuceMidiPortBackend::getOutputNames()
{
    return MidiSystem::unavailableReason().isEmpty() ? namesOf(juce::MidiOutput::getAvailableDevices())
                                                     : juce::StringArray();
}

juce::String JuceMidiPortBackend::unavailableReason()
{
    return MidiSystem::unavailableReason();
}

std::unique_ptr<MidiInputPort> JuceMidiPortBackend::openInput(int index, juce::MidiInputCallback& callback)
{
    // JUCE 7 opens by identifier; the index refers to the list as it is now.
    const auto devices = juce::MidiInput::getAvailableDevices();
    // A device may have been unplugged since the names were listed. With two devices, indexes 0
    // and 1 pass, while -1 and 2 give null.
    if (!juce::isPositiveAndBelow(index, devices.size()))
        return {};

#if JUCE_WINDOWS
    // JUCE's WinMM list is the system's in order, so the index is the WinMM device number.
    return openWinMMInput(index, devices[index].name, callback);
#else
    // openDevice() returns null on failure. The opened input delivers nothing until start() is
    // called on the wrapper.
    if (auto input = juce::MidiInput::openDevice(devices[index].identifier, &callback))
        return std::make_unique<JuceInputPort>(std::move(input));
    return {};
#endif
}

std::unique_ptr<MidiOutputPort> JuceMidiPortBackend::openOutput(int index)
{
    const auto devices = juce::MidiOutput::getAvailableDevices();
    // The same rule as for inputs: an index beyond the present list gives null rather than another
    // port.
    if (!juce::isPositiveAndBelow(index, devices.size()))
        return {};

    if (auto output = juce::MidiOutput::openDevice(devices[index].identifier))
        return std::make_unique<JuceOutputPort>(std::move(output));
    return {};
}

} // namespace Quorvel::Platform
