#pragma once

#include "DeviceMidiQueue.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <condition_variable>
#include <mutex>

namespace Quorvel::Platform
{

/**
    An audio output that plays nothing: its own thread calls the callback with silent buffers, keeping real time.
    It lets the program run its audio-driven MIDI work on a machine without sound output.

    Blocks come at the buffer size's pace, and at once when wakeRunning() is called (a reply from the device has
    arrived and waits to be drained): the device is then paced by the drum machine, not by the block size. Every
    block's sample count matches the time it stands for, so sample-counted work such as MIDI clock keeps its tempo.
*/
class SilentClockDevice final : public juce::AudioIODevice, private juce::Thread
{
public:
    /** The name under which the device and its type are listed. */
    static constexpr const char* deviceName = "Silent Clock";

    /** Asks the running silent clock, if any, for a block now; any thread, cheap, never blocks for long. */
    static void wakeRunning();
    /** Tells the silent clock whether it may rest: wake only every restingBlockSamples and then run the callback
        for that time in buffer-sized blocks back to back. Right while nothing counts samples in real time (such as
        a MIDI clock sent to the device); input that waits to be drained wakes the clock anyway. Lock-free. */
    static void allowResting(bool mayRest) noexcept;
    /** What allowResting() was last told. */
    [[nodiscard]] static bool isRestingAllowed() noexcept;

    /** The one rate it offers: high, so that a block long enough for the hub to drain its input (more than
        DeviceMidiQueue::drainAfterSamples) is short in time. */
    static constexpr double clockRate = 96000.0;
    /** The samples of a block asked for by a wake: just enough to be drained. */
    static constexpr int wokenBlockSamples = DeviceMidiQueue::drainAfterSamples + 1;
    /** The time between two wakes while the clock may rest (about 43 ms). */
    static constexpr int restingBlockSamples = 4096;

    SilentClockDevice();
    ~SilentClockDevice() override;

    [[nodiscard]] juce::StringArray getOutputChannelNames() override;
    [[nodiscard]] juce::StringArray getInputChannelNames() override;
    [[nodiscard]] juce::Array<double> getAvailableSampleRates() override;
    [[nodiscard]] juce::Array<int> getAvailableBufferSizes() override;
    [[nodiscard]] int getDefaultBufferSize() override;

    juce::String open(const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double sampleRate,
                      int bufferSizeSamples) override;
    void close() override;
    [[nodiscard]] bool isOpen() override;
    void start(juce::AudioIODeviceCallback* callback) override;
    void stop() override;
    [[nodiscard]] bool isPlaying() override;
    [[nodiscard]] juce::String getLastError() override;
    [[nodiscard]] int getCurrentBufferSizeSamples() override;
    [[nodiscard]] double getCurrentSampleRate() override;
    [[nodiscard]] int getCurrentBitDepth() override;
    [[nodiscard]] juce::BigInteger getActiveOutputChannels() const override;
    [[nodiscard]] juce::BigInteger getActiveInputChannels() const override;
    [[nodiscard]] int getOutputLatencyInSamples() override;
    [[nodiscard]] int getInputLatencyInSamples() override;

private:
    void run() override;

    void wakeUp();

    std::mutex wakeLock;
    std::condition_variable wakeSignal;
    bool woken = false; // under wakeLock
    juce::CriticalSection callbackLock;
    juce::AudioIODeviceCallback* callback = nullptr;
    juce::AudioBuffer<float> buffer;
    juce::BigInteger activeOutputs;
    double sampleRate = 48000.0;
    int bufferSize = 256;
    bool opened = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SilentClockDevice)
};

/**
    Hands MIDI input to its target (the device's queue, a controller's collector) and wakes the running silent
    clock, so that the input is drained at once instead of at the next regular (or resting) block; runs on the MIDI
    input thread.
*/
class ClockWakingInput final : public juce::MidiInputCallback
{
public:
    /** Feeds target, which must outlive this object. */
    explicit ClockWakingInput(juce::MidiInputCallback& targetCallback)
        : target(targetCallback)
    {
    }

    void handleIncomingMidiMessage(juce::MidiInput* source, const juce::MidiMessage& message) override
    {
        target.handleIncomingMidiMessage(source, message);
        SilentClockDevice::wakeRunning();
    }

private:
    juce::MidiInputCallback& target;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ClockWakingInput)
};

/** The device type that lists the one silent clock output. */
class SilentClockDeviceType final : public juce::AudioIODeviceType
{
public:
    SilentClockDeviceType();

    void scanForDevices() override {}
    [[nodiscard]] juce::StringArray getDeviceNames(bool wantInputNames) const override;
    [[nodiscard]] int getDefaultDeviceIndex(bool forInput) const override;
    [[nodiscard]] int getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const override;
    [[nodiscard]] bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice(const juce::String& outputDeviceName,
                                      const juce::String& inputDeviceName) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SilentClockDeviceType)
};

} // namespace Quorvel::Platform
