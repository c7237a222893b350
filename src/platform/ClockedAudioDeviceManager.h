#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace Quorvel::Platform
{

/**
    An AudioDeviceManager that also offers the silent clock output, listed after JUCE's own device types so that
    a real output wins wherever one exists. With silentClockOnly, the silent clock is the only type (tests).
*/
class ClockedAudioDeviceManager final : public juce::AudioDeviceManager
{
public:
    /** Adds the device types that come before the silent clock. */
    using TypeFactory = std::function<void(juce::OwnedArray<juce::AudioIODeviceType>&)>;

    /** Creates the manager with JUCE's types, or none; nothing is opened until initialise. */
    explicit ClockedAudioDeviceManager(bool silentClockOnly = false);
    /** Creates the manager with the given types before the silent clock (tests bring their own). */
    explicit ClockedAudioDeviceManager(TypeFactory realTypes);

    void createAudioDeviceTypes(juce::OwnedArray<juce::AudioIODeviceType>& types) override;

private:
    const TypeFactory realTypes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ClockedAudioDeviceManager)
};

} // namespace Quorvel::Platform
