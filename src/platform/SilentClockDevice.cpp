#include "SilentClockDevice.h"

namespace Quorvel::Platform
{

SilentClockDevice::SilentClockDevice()
    : juce::AudioIODevice(deviceName, deviceName)
    , juce::Thread("SilentClock")
{
}

SilentClockDevice::~SilentClockDevice()
{
    close();
}

juce::StringArray SilentClockDevice::getOutputChannelNames()
{
    return {"Left", "Right"};
}

juce::StringArray SilentClockDevice::getInputChannelNames()
{
    return {};
}

juce::Array<double> SilentClockDevice::getAvailableSampleRates()
{
    return {44100.0, 48000.0};
}

juce::Array<int> SilentClockDevice::getAvailableBufferSizes()
{
    return {64, 128, 256, 512, 1024};
}

int SilentClockDevice::getDefaultBufferSize()
{
    return 256;
}

juce::String SilentClockDevice::open(const juce::BigInteger&, const juce::BigInteger& outputChannels,
                                     double newSampleRate, int bufferSizeSamples)
{
    close();
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    bufferSize = bufferSizeSamples > 0 ? bufferSizeSamples : getDefaultBufferSize();
    activeOutputs = outputChannels;
    activeOutputs.setRange(2, activeOutputs.getHighestBit() + 1, false);
    buffer.setSize(2, bufferSize);
    opened = true;
    return {};
}

void SilentClockDevice::close()
{
    stop();
    opened = false;
}

bool SilentClockDevice::isOpen()
{
    return opened;
}

void SilentClockDevice::start(juce::AudioIODeviceCallback* newCallback)
{
    if (!opened || newCallback == nullptr)
        return;

    stop();
    newCallback->audioDeviceAboutToStart(this);
    {
        const juce::ScopedLock sl(callbackLock);
        callback = newCallback;
    }
    startThread(juce::Thread::Priority::high);
}

void SilentClockDevice::stop()
{
    juce::AudioIODeviceCallback* previous = nullptr;
    {
        const juce::ScopedLock sl(callbackLock);
        previous = callback;
        callback = nullptr;
    }

    stopThread(5000);

    if (previous != nullptr)
        previous->audioDeviceStopped();
}

bool SilentClockDevice::isPlaying()
{
    const juce::ScopedLock sl(callbackLock);
    return callback != nullptr;
}

juce::String SilentClockDevice::getLastError()
{
    return {};
}

int SilentClockDevice::getCurrentBufferSizeSamples()
{
    return bufferSize;
}

double SilentClockDevice::getCurrentSampleRate()
{
    return sampleRate;
}

int SilentClockDevice::getCurrentBitDepth()
{
    return 32;
}

juce::BigInteger SilentClockDevice::getActiveOutputChannels() const
{
    return activeOutputs;
}

juce::BigInteger SilentClockDevice::getActiveInputChannels() const
{
    return {};
}

int SilentClockDevice::getOutputLatencyInSamples()
{
    return bufferSize;
}

int SilentClockDevice::getInputLatencyInSamples()
{
    return 0;
}

void SilentClockDevice::run()
{
    const double blockMs = 1000.0 * bufferSize / sampleRate;
    double nextBlockTime = juce::Time::getMillisecondCounterHiRes();

    while (!threadShouldExit())
    {
        {
            const juce::ScopedLock sl(callbackLock);
            if (callback == nullptr)
                return;

            buffer.clear();
            float* outputs[] = {buffer.getWritePointer(0), buffer.getWritePointer(1)};
            callback->audioDeviceIOCallbackWithContext(nullptr, 0, outputs, 2, bufferSize, {});
        }

        nextBlockTime += blockMs;
        const auto now = juce::Time::getMillisecondCounterHiRes();

        // After a stall, carry on from now instead of racing through the missed blocks.
        if (nextBlockTime < now - 10.0 * blockMs)
            nextBlockTime = now;

        const auto waitMs = nextBlockTime - now;
        if (waitMs > 0.0)
            wait(juce::jmax(1, (int)waitMs));
    }
}

SilentClockDeviceType::SilentClockDeviceType()
    : juce::AudioIODeviceType(SilentClockDevice::deviceName)
{
}

juce::StringArray SilentClockDeviceType::getDeviceNames(bool wantInputNames) const
{
    if (wantInputNames)
        return {};
    return {SilentClockDevice::deviceName};
}

int SilentClockDeviceType::getDefaultDeviceIndex(bool forInput) const
{
    return forInput ? -1 : 0;
}

int SilentClockDeviceType::getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const
{
    return (!asInput && dynamic_cast<SilentClockDevice*>(device) != nullptr) ? 0 : -1;
}

juce::AudioIODevice* SilentClockDeviceType::createDevice(const juce::String& outputDeviceName,
                                                         const juce::String& inputDeviceName)
{
    if (outputDeviceName == SilentClockDevice::deviceName || (outputDeviceName.isEmpty() && inputDeviceName.isEmpty()))
        return new SilentClockDevice();
    return nullptr;
}

} // namespace Quorvel::Platform
