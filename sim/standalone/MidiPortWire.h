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
    /** The existing ports named inputName (the host's messages arrive there) and outputName, opened when plugged
        in and closed when pulled out; nullptr with why set when either is not there. */
    static std::unique_ptr<MidiPortWire> existingPorts(const juce::String& inputName, const juce::String& outputName,
                                                       juce::String& why);
    ~MidiPortWire() override;

    void plugIn(Receiver receiver) override;
    void unplug() override;
    void send(const std::vector<std::uint8_t>& message) override;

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
    juce::String inputIdentifier, outputIdentifier;
    Receiver receiver;
    std::unique_ptr<juce::MidiInput> input;
    std::unique_ptr<juce::MidiOutput> output;
    mutable std::mutex lock; // the output, against sends from the device's threads while it is pulled out
    std::atomic<std::chrono::steady_clock::rep> lastHeard;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MidiPortWire)
};

} // namespace zephsim
