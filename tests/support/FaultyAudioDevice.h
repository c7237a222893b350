#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace Kitrestore::Testing
{

/**
    A sound card that fails the way real ones do: it can refuse to open (in use, a driver error), open and never
    call back (a hung driver), or play a number
    of blocks and then fall silent without a word, like a USB headset pulled out; it is then gone from the device
    list until it is plugged back. Its callback runs on its own thread at 48 kHz in blocks of 256 samples.
*/
class FaultyAudioDeviceType final : public juce::AudioIODeviceType
{
public:
    static constexpr const char* typeName = "Faulty Sound Card";
    static constexpr const char* deviceName = "Faulty Output";

    /** What the card does; shared with its devices, changed by the test at any time. */
    struct Behaviour
    {
        std::atomic<bool> present{true};
        std::atomic<bool> refusesToOpen{false};
        /** Blocks played before it goes silent and is gone; negative = never. */
        std::atomic<int> blocksBeforeUnplug{-1};
        std::atomic<int> blocksPlayed{0};
        /** Opens and claims to play, but its callback never comes, like a driver that hangs. */
        std::atomic<bool> neverCallsBack{false};
        /** Times it was opened. */
        std::atomic<int> opens{0};
    };

    explicit FaultyAudioDeviceType(std::shared_ptr<Behaviour> sharedBehaviour)
        : juce::AudioIODeviceType(typeName)
        , behaviour(std::move(sharedBehaviour))
    {
    }

    void scanForDevices() override {}
    [[nodiscard]] juce::StringArray getDeviceNames(bool wantInputNames) const override
    {
        if (wantInputNames || !behaviour->present)
            return {};
        return {deviceName};
    }
    [[nodiscard]] int getDefaultDeviceIndex(bool forInput) const override { return forInput ? -1 : 0; }
    [[nodiscard]] int getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const override
    {
        return (!asInput && device != nullptr && device->getName() == FaultyAudioDeviceType::deviceName) ? 0 : -1;
    }
    [[nodiscard]] bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice(const juce::String& outputName, const juce::String&) override
    {
        return outputName == deviceName || outputName.isEmpty() ? new Device(behaviour) : nullptr;
    }

private:
    class Device final : public juce::AudioIODevice, private juce::Thread
    {
    public:
        explicit Device(std::shared_ptr<Behaviour> sharedBehaviour)
            : juce::AudioIODevice(FaultyAudioDeviceType::deviceName, FaultyAudioDeviceType::typeName)
            , juce::Thread("FaultyAudioDevice")
            , behaviour(std::move(sharedBehaviour))
        {
        }
        ~Device() override { close(); }

        juce::StringArray getOutputChannelNames() override { return {"Left", "Right"}; }
        juce::StringArray getInputChannelNames() override { return {}; }
        juce::Array<double> getAvailableSampleRates() override { return {48000.0}; }
        juce::Array<int> getAvailableBufferSizes() override { return {256}; }
        int getDefaultBufferSize() override { return 256; }

        juce::String open(const juce::BigInteger&, const juce::BigInteger&, double, int) override
        {
            if (!behaviour->present || behaviour->refusesToOpen)
                return "The sound card could not be opened.";
            opened = true;
            ++behaviour->opens;
            return {};
        }
        void close() override
        {
            stop();
            opened = false;
        }
        bool isOpen() override { return opened; }
        void start(juce::AudioIODeviceCallback* newCallback) override
        {
            if (newCallback == nullptr || !opened)
                return;
            newCallback->audioDeviceAboutToStart(this);
            {
                const juce::ScopedLock sl(lock);
                callback = newCallback;
            }
            startThread();
        }
        void stop() override
        {
            stopThread(5000);
            juce::AudioIODeviceCallback* previous = nullptr;
            {
                const juce::ScopedLock sl(lock);
                previous = callback.exchange(nullptr);
            }
            if (previous != nullptr)
                previous->audioDeviceStopped();
        }
        // Like a pulled headset whose driver does not say so, it claims to play even after it has fallen silent.
        bool isPlaying() override { return callback != nullptr; }
        juce::String getLastError() override { return {}; }
        int getCurrentBufferSizeSamples() override { return 256; }
        double getCurrentSampleRate() override { return 48000.0; }
        int getCurrentBitDepth() override { return 32; }
        juce::BigInteger getActiveOutputChannels() const override { return 3; }
        juce::BigInteger getActiveInputChannels() const override { return {}; }
        int getOutputLatencyInSamples() override { return 256; }
        int getInputLatencyInSamples() override { return 0; }

    private:
        void run() override
        {
            juce::AudioBuffer<float> buffer(2, 256);
            while (!threadShouldExit())
            {
                const int limit = behaviour->blocksBeforeUnplug.load();
                if (limit >= 0 && behaviour->blocksPlayed.load() >= limit)
                    behaviour->present = false;
                if (behaviour->present && !behaviour->neverCallsBack)
                {
                    const juce::ScopedLock sl(lock);
                    buffer.clear();
                    float* outputs[] = {buffer.getWritePointer(0), buffer.getWritePointer(1)};
                    callback.load()->audioDeviceIOCallbackWithContext(nullptr, 0, outputs, 2, 256, {});
                    ++behaviour->blocksPlayed;
                }
                wait(5);
            }
        }

        const std::shared_ptr<Behaviour> behaviour;
        juce::CriticalSection lock;
        std::atomic<juce::AudioIODeviceCallback*> callback{nullptr};
        bool opened = false;
    };

    const std::shared_ptr<Behaviour> behaviour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FaultyAudioDeviceType)
};

} // namespace Kitrestore::Testing
