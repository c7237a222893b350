#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace Quorvel::Platform
{

/** An open MIDI input port; messages go to the callback given when it was opened, once started. */
class MidiInputPort
{
public:
    virtual ~MidiInputPort() = default;

    /** The port's name as the system lists it. */
    [[nodiscard]] virtual juce::String getName() const = 0;

    /** Begins delivering incoming messages to the callback. */
    virtual void start() = 0;

    /** Stops delivering messages; the callback is not called after this returns. */
    virtual void stop() = 0;

    /** How many SysEx messages the driver reported cut off since this was last asked (none, where a driver never
        says). Each was lost. */
    [[nodiscard]] virtual int takeCutOffMessages() { return 0; }
};

/** An open MIDI output port. */
class MidiOutputPort
{
public:
    virtual ~MidiOutputPort() = default;

    /** The port's name as the system lists it. */
    [[nodiscard]] virtual juce::String getName() const = 0;

    /** Sends one message at once, on the calling thread. */
    virtual void sendMessageNow(const juce::MidiMessage& message) = 0;
};

/** Everything the program asks of the MIDI system: listing ports by name and opening them by list index. */
class MidiPortBackend
{
public:
    virtual ~MidiPortBackend() = default;

    /** Names of the MIDI inputs, in the system's order. */
    [[nodiscard]] virtual juce::StringArray getInputNames() = 0;

    /** Names of the MIDI outputs, in the system's order. */
    [[nodiscard]] virtual juce::StringArray getOutputNames() = 0;

    /** Opens input number index of the current list; null when it cannot be opened. Not started yet. */
    [[nodiscard]] virtual std::unique_ptr<MidiInputPort> openInput(int index, juce::MidiInputCallback& callback) = 0;

    /** Opens output number index of the current list; null when it cannot be opened. */
    [[nodiscard]] virtual std::unique_ptr<MidiOutputPort> openOutput(int index) = 0;

    /** Why no port can ever be listed here, with what usually fixes it; empty when ports can be. */
    [[nodiscard]] virtual juce::String unavailableReason() { return {}; }
};

} // namespace Quorvel::Platform
