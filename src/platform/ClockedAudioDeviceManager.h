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
    /** Creates the manager; nothing is opened until initialise. */
    explicit ClockedAudioDeviceManager(bool silentClockOnly = false);

    void createAudioDeviceTypes(juce::OwnedArray<juce::AudioIODeviceType>& types) override;

private:
    const bool silentOnly;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ClockedAudioDeviceManager)
};

} // namespace Quorvel::Platform
