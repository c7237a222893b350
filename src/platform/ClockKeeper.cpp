#include "ClockKeeper.h"

#include "SilentClockDevice.h"

namespace Quorvel::Brisk
{

/** Counts the blocks a device on trial plays, and plays silence. */
class ClockKeeper::TrialCallback final : public juce::AudioIODeviceCallback
{
public:
    void audioDeviceIOCallbackWithContext(const float* const*, int, float* const* outputs, int numOutputs,
                                          int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        for (int channel = 0; channel < numOutputs; ++channel)
            if (outputs[channel] != nullptr)
                juce::FloatVectorOperations::clear(outputs[channel], numSamples);
        ++played;
    }

    void audioDeviceAboutToStart(juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    std::atomic<int> played{0};
};

ClockKeeper::ClockKeeper(juce::AudioDeviceManager& managerToKeep, std::function<bool()> busy)
    : manager(managerToKeep)
    , linkBusy(std::move(busy))
    , trialCallback(std::make_unique<TrialCallback>())
{
    startTimer(checkPeriodMs);
}

ClockKeeper::~ClockKeeper()
{
    stopTimer();
    endTrial();
}

bool ClockKeeper::isOnSilentClock() const
{
    return manager.getCurrentAudioDeviceType() == Platform::SilentClockDevice::deviceName;
}

void ClockKeeper::check()
{
    const auto played = blocks.load();
    const bool advancing = played != blocksAtLastCheck;
    blocksAtLastCheck = played;

    if (isOnSilentClock())
    {
        if (realType.isNotEmpty())
            checkRealDevice();
        return;
    }

    auto* device = manager.getCurrentAudioDevice();
    if (device != nullptr && device->isPlaying() && advancing)
    {
        quietChecks = 0;
        retryInterval = checksBetweenRetries; // it plays: a later failure starts the back-off afresh
        rememberRealDevice();
        return;
    }

    // A device that is open and claims to play gets a moment before it counts as stopped.
    if (device != nullptr && device->isPlaying() && ++quietChecks < quietChecksAllowed)
        return;

    quietChecks = 0;
    rememberRealDevice();
    switchToSilentClock();
}

void ClockKeeper::rememberRealDevice()
{
    const auto type = manager.getCurrentAudioDeviceType();
    if (type.isEmpty() || type == Platform::SilentClockDevice::deviceName)
        return;
    realType = type;
    if (manager.getCurrentAudioDevice() != nullptr)
        realSetup = manager.getAudioDeviceSetup();
}

void ClockKeeper::switchType(const juce::String& type)
{
    // Closed first: JUCE pauses one and a half seconds when it changes the type of an open device (for OS devices
    // that clash), a pause the link cannot afford and the silent clock does not need.
    manager.closeAudioDevice();
    manager.setCurrentAudioDeviceType(type, true);
}

void ClockKeeper::switchToSilentClock()
{
    switchType(Platform::SilentClockDevice::deviceName);
    checksUntilRetry = retryInterval;
}

void ClockKeeper::backOff()
{
    retryInterval = juce::jmin(retryInterval * 2, maxChecksBetweenRetries);
    checksUntilRetry = retryInterval;
}

void ClockKeeper::checkRealDevice()
{
    if (trial == nullptr)
    {
        if (--checksUntilRetry <= 0 && !isLinkBusy())
            startTrial();
        return;
    }

    // The trial plays beside the silent clock: until it has proved itself, the link loses nothing.
    const bool proved = trialCallback->played.load() >= trialBlocksNeeded;
    if (!proved)
    {
        if (++trialChecks > trialChecksAllowed)
        {
            endTrial(); // opened, but plays nothing: not worth a switch
            backOff();
        }
        return;
    }

    endTrial();
    if (isLinkBusy())
    {
        checksUntilRetry = checksBetweenRetries; // no fault of the card: tried again once the link is free
        return;
    }

    auto setup = realSetup;
    setup.outputDeviceName = trialOutputName;
    switchType(realType);
    if (manager.setAudioDeviceSetup(setup, true).isNotEmpty() || manager.getCurrentAudioDevice() == nullptr)
    {
        switchToSilentClock();
        backOff();
    }
    blocksAtLastCheck = blocks.load();
}

void ClockKeeper::startTrial()
{
    checksUntilRetry = retryInterval;

    juce::AudioIODeviceType* type = nullptr;
    for (auto* candidate : manager.getAvailableDeviceTypes())
        if (candidate->getTypeName() == realType)
            type = candidate;
    // A card that is not there waits as long as one that failed: each look starts the sound system's client.
    if (type == nullptr)
    {
        backOff();
        return;
    }

    type->scanForDevices();
    const auto outputs = type->getDeviceNames(false);
    if (outputs.isEmpty())
    {
        backOff();
        return;
    }
    trialOutputName = realSetup.outputDeviceName;
    if (!outputs.contains(trialOutputName))
        trialOutputName = outputs[juce::jmax(0, type->getDefaultDeviceIndex(false))];

    std::unique_ptr<juce::AudioIODevice> device(type->createDevice(trialOutputName, {}));
    if (device == nullptr)
    {
        backOff();
        return;
    }
    juce::BigInteger outputChannels;
    outputChannels.setRange(0, 2, true);
    const auto rates = device->getAvailableSampleRates();
    const auto rate = realSetup.sampleRate > 0.0 ? realSetup.sampleRate : (rates.isEmpty() ? 44100.0 : rates[0]);
    const auto size = realSetup.bufferSize > 0 ? realSetup.bufferSize : device->getDefaultBufferSize();
    if (device->open({}, outputChannels, rate, size).isNotEmpty())
    {
        backOff();
        return;
    }

    trialCallback->played = 0;
    trialChecks = 0;
    device->start(trialCallback.get());
    trial = std::move(device);
}

void ClockKeeper::endTrial()
{
    if (trial == nullptr)
        return;
    trial->stop();
    trial->close();
    trial.reset();
}

} // namespace Quorvel::Brisk
