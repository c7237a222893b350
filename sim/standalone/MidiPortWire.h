#pragma once

// The simulated device's ports as real MIDI ports, through JUCE: either ports of its own that other programs see
// (where the system lets a program make them, as ALSA does), or a named input and output that exist already, such
// as a USB-MIDI gadget's.

#include <DeviceWire.h>

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

namespace zephsim
{

/** A pair of real MIDI ports carrying the device's side of the wire. */
class MidiPortWire final : public DeviceWire, private juce::MidiInputCallback
{
public:
    /** Ports of the device's own named portName, made when plugged in and gone when pulled out. */
    static std::unique_ptr<MidiPortWire> ownPorts(const juce::String& portName);
    /** The existing ports named inputName (the host's messages arrive there) and outputName, found and opened when
        plugged in and closed when pulled out; nullptr with why set when either is not there now. */
    static std::unique_ptr<MidiPortWire> existingPorts(const juce::String& inputName, const juce::String& outputName,
                                                       juce::String& why);
    ~MidiPortWire() override;

    void plugIn(Receiver receiver) override;
    void unplug() override;
    void send(const std::vector<std::uint8_t>& message) override;

    /** Whether the ports it opens are listed now: always for ports of its own; existing ports go away with their
        device (a USB gadget that is unbound, say) and may come back. */
    [[nodiscard]] bool portsListed() const;
    /** True once plugged in with both ports open. */
    [[nodiscard]] bool isOpen() const;
    /** How long since the host last sent anything (or since the wire was made). */
    [[nodiscard]] std::chrono::steady_clock::duration quietFor() const;
    /** The ports' names as other programs see them. */
    [[nodiscard]] juce::String describe() const;

private:
    MidiPortWire(juce::String inputName, juce::String outputName, bool makeOwnPorts);
    void handleIncomingMidiMessage(juce::MidiInput* source, const juce::MidiMessage& message) override;

    const juce::String inputName, outputName;
    const bool own;
    Receiver receiver;
    std::unique_ptr<juce::MidiInput> input;
    std::unique_ptr<juce::MidiOutput> output;
    mutable std::mutex lock; // the output, against sends from the device's threads while it is pulled out
    std::atomic<std::chrono::steady_clock::rep> lastHeard;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MidiPortWire)
};

} // namespace zephsim
