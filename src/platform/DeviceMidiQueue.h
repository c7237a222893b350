#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace Quorvel::Platform
{

/**
    What the drum machine sends, in arrival order, until the audio callback takes it. Unlike JUCE's
    MidiMessageCollector it keeps no timing: a collector spreads messages over the block it is drained into and,
    after a stall longer than 32 blocks, drops those older than that, and it forgets everything when it takes a new
    sample rate. A reply must never be lost for either reason, so everything received is handed on, once.
*/
class DeviceMidiQueue final : public juce::MidiInputCallback
{
public:
    /** The audio callback takes what waits once more than this many samples have passed since it last did: a
        clock that wakes for an answer asks for a block just longer than this. */
    static constexpr int drainAfterSamples = 32;

    /** Room for this many bytes of waiting MIDI is reserved up front, so that short bursts never allocate. */
    explicit DeviceMidiQueue(int reservedBytes = 16384, int reservedMessages = 2048);

    /** Appends a message; any thread (the MIDI input thread, or a test). */
    void add(const juce::MidiMessage& message);

    void handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message) override { add(message); }

    /** Moves every waiting message into destination (cleared first), in arrival order, and each one's arrival
        number into arrivals at the same index; the audio thread. */
    void takeAll(juce::MidiBuffer& destination, juce::Array<juce::uint64>& arrivals);

    /** How many messages have arrived so far: the arrival number of the latest one. A message with a higher
        number arrived after this was read. */
    [[nodiscard]] juce::uint64 arrivedSoFar() const noexcept { return arrived.load(); }

private:
    mutable juce::SpinLock lock;
    juce::MidiBuffer waiting;                 // under lock
    juce::Array<juce::uint64> waitingNumbers; // under lock: arrival number of each waiting message, in order
    std::atomic<juce::uint64> arrived{0};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DeviceMidiQueue)
};

} // namespace Quorvel::Platform
