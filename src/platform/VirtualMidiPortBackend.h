#pragma once

#include "MidiPortBackend.h"

#include <functional>

namespace Quorvel::Platform
{

/**
    In-process MIDI ports that can be plugged in and unplugged at run time.

    An input is fed by deliverToInput() and reaches the program from this backend's own delivery thread, as
    from a real driver, never inside the sender's call. An output hands what the program sends to the receiver
    given when it was plugged in, on the sender's thread.
*/
class VirtualMidiPortBackend : public MidiPortBackend
{
public:
    /** Receives what the program sends on a virtual output. */
    using Receiver = std::function<void(const juce::MidiMessage&)>;

    VirtualMidiPortBackend();
    ~VirtualMidiPortBackend() override;

    /** Makes an input of this name appear at the end of the input list; does nothing if it is already there. */
    void plugInput(const juce::String& name);

    /** Makes an output of this name appear at the end of the output list, sending to receiver. */
    void plugOutput(const juce::String& name, Receiver receiver);

    /** Removes the input from the list; an open port of that name stays open but receives nothing more. */
    void unplugInput(const juce::String& name);

    /** Removes the output from the list; an open port of that name drops what is sent to it. */
    void unplugOutput(const juce::String& name);

    /** Queues a message from the device behind input name; it is dropped if that input is not plugged in. */
    void deliverToInput(const juce::String& name, const juce::MidiMessage& message);

    /** Blocks until every message queued so far has been handed to the open ports, or the time-out passes. */
    bool waitUntilDelivered(int timeoutMs = 5000);

    /** Makes the ports of that name listed but impossible to open, as when another program holds them. */
    void setHeldElsewhere(const juce::String& name, bool held);
    /** Whether the ports of that name are held elsewhere. */
    [[nodiscard]] bool isHeldElsewhere(const juce::String& name) const;
    /** Plays a system without a MIDI service: unavailableReason() gives reason from now on (empty: ports again). */
    void setUnavailableReason(const juce::String& reason);

    [[nodiscard]] juce::StringArray getInputNames() override;
    [[nodiscard]] juce::StringArray getOutputNames() override;
    [[nodiscard]] std::unique_ptr<MidiInputPort> openInput(int index, juce::MidiInputCallback& callback) override;
    [[nodiscard]] std::unique_ptr<MidiOutputPort> openOutput(int index) override;
    [[nodiscard]] juce::String unavailableReason() override;

    struct State;

private:
    std::shared_ptr<State> state;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VirtualMidiPortBackend)
};

} // namespace Quorvel::Platform
