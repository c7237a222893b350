/*
 * Builds the list of device types from a stored factory, which may be empty, and ends it with the
 * silent clock.
 */
#include "ClockedAudioDeviceManager.h"

#include "SilentClockDevice.h"

namespace Quorvel::Platform
{

// The base class is named in the call because an unqualified one would re-enter the override and
// recurse.
ClockedAudioDeviceManager::ClockedAudioDeviceManager(bool silentClockOnly)
    : realTypes(silentClockOnly ? TypeFactory()
                                : [this](juce::OwnedArray<juce::AudioIODeviceType>& types)
                    { juce::AudioDeviceManager::createAudioDeviceTypes(types); })
{
}

ClockedAudioDeviceManager::ClockedAudioDeviceManager(TypeFactory types)
    : realTypes(std::move(types))
{
}

void ClockedAudioDeviceManager::createAudioDeviceTypes(juce::OwnedArray<juce::AudioIODeviceType>& types)
{
    // Calling an empty std::function would throw.
    if (realTypes)
        realTypes(types);

    types.add(new SilentClockDeviceType());
}

} // namespace Quorvel::Platform
