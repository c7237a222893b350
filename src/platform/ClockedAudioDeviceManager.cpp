#include "ClockedAudioDeviceManager.h"

#include "SilentClockDevice.h"

namespace Quorvel::Platform
{

ClockedAudioDeviceManager::ClockedAudioDeviceManager(bool silentClockOnly)
    : silentOnly(silentClockOnly)
{
}

void ClockedAudioDeviceManager::createAudioDeviceTypes(juce::OwnedArray<juce::AudioIODeviceType>& types)
{
    if (!silentOnly)
        juce::AudioDeviceManager::createAudioDeviceTypes(types);

    types.add(new SilentClockDeviceType());
}

} // namespace Quorvel::Platform
