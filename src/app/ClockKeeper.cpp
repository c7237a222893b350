#include "ClockKeeper.h"

#include "../platform/SilentClockDevice.h"

namespace Quorvel::Brisk
{

ClockKeeper::ClockKeeper(juce::AudioDeviceManager& managerToKeep)
    : manager(managerToKeep)
{
    startTimer(checkPeriodMs);
}

ClockKeeper::~ClockKeeper()
{
    stopTimer();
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
        if (realType.isNotEmpty() && --checksUntilRetry <= 0)
            tryRealDevice();
        return;
    }

    auto* device = manager.getCurrentAudioDevice();
    if (device != nullptr && device->isPlaying() && advancing)
    {
        quietChecks = 0;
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
    checksUntilRetry = checksBetweenRetries;
}

void ClockKeeper::tryRealDevice()
{
    checksUntilRetry = checksBetweenRetries;

    juce::AudioIODeviceType* type = nullptr;
    for (auto* candidate : manager.getAvailableDeviceTypes())
        if (candidate->getTypeName() == realType)
            type = candidate;
    if (type == nullptr)
        return;

    // The silent clock keeps running while the real device is tried on its own: only a device that opens now
    // replaces it, so a failed try costs the link nothing.
    type->scanForDevices();
    const auto outputs = type->getDeviceNames(false);
    if (outputs.isEmpty())
        return;
    auto outputName = realSetup.outputDeviceName;
    if (!outputs.contains(outputName))
        outputName = outputs[juce::jmax(0, type->getDefaultDeviceIndex(false))];
    {
        std::unique_ptr<juce::AudioIODevice> trial(type->createDevice(outputName, {}));
        if (trial == nullptr)
            return;
        juce::BigInteger outputChannels;
        outputChannels.setRange(0, 2, true);
        const auto rates = trial->getAvailableSampleRates();
        const auto rate = realSetup.sampleRate > 0.0 ? realSetup.sampleRate : (rates.isEmpty() ? 44100.0 : rates[0]);
        const auto size = realSetup.bufferSize > 0 ? realSetup.bufferSize : trial->getDefaultBufferSize();
        if (trial->open({}, outputChannels, rate, size).isNotEmpty())
            return;
        trial->close();
    }

    auto setup = realSetup;
    setup.outputDeviceName = outputName;
    switchType(realType);
    if (manager.setAudioDeviceSetup(setup, true).isNotEmpty() || manager.getCurrentAudioDevice() == nullptr)
        switchToSilentClock();
    blocksAtLastCheck = blocks.load();
}

} // namespace Quorvel::Brisk
