#pragma once

#include "HeldPortBackoff.h"
#include "MidiPortBackend.h"
#include "QueuedMidiOutput.h"

#include <atomic>
#include <optional>

namespace Quorvel::Platform
{

/**
    The input and the output to one device, opened by their index in the system's lists. The pointers are swapped
    under a lock that guards them alone: a port is opened, started, stopped and let go outside it (a MIDI driver
    can take its time over each), so a sender never waits on the MIDI system, and a waiter shares the output. Keeps
    what the device poll decides with: the lists as it last read them, each port's patience with another program
    holding it, and the rest of an output closed because its driver stopped taking messages.
*/
class DevicePorts
{
public:
    /** The waits, in milliseconds. */
    struct Waits
    {
        int heldFirstRetryMs, heldLongestRetryMs; // a held port's back-off
        int outputCloseMs;                        // how long letting go of an output waits for the message under way
        int stuckReopenMs;                        // how long a stuck output rests unless it leaves the list
    };

    /** Told, on the message thread, when a listed port is found held by another program, and when it opens. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** A listed port could not be opened; once as that starts. */
        virtual void portUnavailable(const juce::String& portName) = 0;
        /** A port that could not be opened has opened. */
        virtual void portFreeAgain(const juce::String& portName) = 0;
        /** The input's driver reported count SysEx messages cut off since the last poll. */
        virtual void inputCutOff(const juce::String& portName, int count) = 0;
    };

    /** Reaches the ports through backend; the input delivers to callback, the output hands each message to
        handOver as its driver takes it. backend, callback and listener must outlive this. */
    DevicePorts(MidiPortBackend& backend, juce::MidiInputCallback& callback, Waits waits,
                QueuedMidiOutput::HandOver handOver, Listener& listener);
    /** Closes both ports. */
    ~DevicePorts();

    //==============================================================================
    /** Reads the system's lists for one poll, restarts a held port's back-off where its list changed, and tells
        the listener of SysEx the input's driver cut off. */
    void readLists();
    /** The lists as readLists() last read them; message thread. */
    [[nodiscard]] const juce::StringArray& getInputNames() const noexcept { return inputNames; }
    [[nodiscard]] const juce::StringArray& getOutputNames() const noexcept { return outputNames; }
    /** Whether the poll should open the output at index of the lists read (-1: not listed, which also ends its
        back-off and its rest) at nowMs. */
    [[nodiscard]] bool shouldOpenOutput(int index, juce::uint32 nowMs);
    /** The same for the input. */
    [[nodiscard]] bool shouldOpenInput(int index, juce::uint32 nowMs);

    /** Opens output index of the system's current list in place of the open one; its name, or empty when it
        could not be opened (then none is open). */
    juce::String openOutput(int index);
    /** Opens input index of the current list in place of the open one, and starts it; its name, or empty. */
    juce::String openInput(int index);
    /** Closes the output; false when none was open. */
    bool closeOutput();
    /** Stops and closes the input; false when none was open. */
    bool closeInput();
    /** Closes an output whose driver stopped taking messages, which then rests before it is opened again; false
        when none was open. */
    bool closeStuckOutput();
    /** Stops and closes both; safe to call twice. */
    void closeAll();

    //==============================================================================
    /** What send() did with a message. */
    struct Sent
    {
        bool portsOpen = false; // both ports were open
        juce::uint64 tag = 0;   // the number the output's hand-over reports it with; 0 when dropped, and for clock
    };
    /** Queues a message for the output when both ports are open (MIDI clock goes ahead of the queue). Any thread;
        never waits for the driver. */
    Sent send(const juce::MidiMessage& message);
    /** Blocks until every message queued so far has left, or the time-out passes. */
    [[nodiscard]] bool waitUntilSent(int timeoutMs) const;
    /** Whether the output has had a send under way for at least ms: its driver has not taken it. */
    [[nodiscard]] bool isOutputStalled(int ms) const;
    [[nodiscard]] bool isOutputOpen() const;
    [[nodiscard]] bool isInputOpen() const;
    /** Whether a listed port is held by another program (its last open failed); any thread. */
    [[nodiscard]] bool isHeld() const noexcept { return held.load(); }
    /** How many times an output was closed because its driver stopped taking messages; any thread. */
    [[nodiscard]] int getStuckOutputCount() const noexcept { return stuckOutputs.load(); }

    /** What ALSA puts between a USB MIDI device's name and its port's number. */
    static constexpr const char* alsaPortInfix = " MIDI ";
    /** Whether a listed port is the device named name, ignoring case: as it stands, as ALSA lists it ("NAME MIDI
        n"), as Windows numbers a second device of that name ("n- NAME") and as Wine's driver over ALSA lists it
        ("NAME - NAME MIDI n"). */
    [[nodiscard]] static bool namesDevice(const juce::String& listed, const juce::String& name);
    /** Index of the first of names that is name, ignoring case, or failing that of the first that namesDevice;
        -1 when name is empty or absent. */
    [[nodiscard]] static int indexOf(const juce::StringArray& names, const juce::String& name);

private:
    /** Tells the listener of the SysEx messages port's driver cut off since it was last asked. */
    void tellCutOff(MidiInputPort& port);

    void noteOpen(HeldPortBackoff& backoff, const juce::String& portName, bool opened);
    void updateHeld() noexcept;

    MidiPortBackend& backend;
    juce::MidiInputCallback& callback;
    const Waits waits;
    const QueuedMidiOutput::HandOver handOver;
    Listener& listener;

    juce::CriticalSection lock; // guards the two pointers only
    std::shared_ptr<QueuedMidiOutput> output;
    std::unique_ptr<MidiInputPort> input;

    // Message thread.
    juce::StringArray inputNames, outputNames;
    HeldPortBackoff inputBackoff{waits.heldFirstRetryMs, waits.heldLongestRetryMs};
    HeldPortBackoff outputBackoff{waits.heldFirstRetryMs, waits.heldLongestRetryMs};
    std::optional<juce::uint32> stuckOutputClosedAt;

    juce::uint64 lastTag = 0; // under lock
    std::atomic<bool> held{false};
    std::atomic<int> stuckOutputs{0};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DevicePorts)
};

} // namespace Quorvel::Platform
