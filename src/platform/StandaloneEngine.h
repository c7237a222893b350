#pragma once

#include "ClockKeeper.h"
#include "ClockedAudioDeviceManager.h"
#include "MidiPortBackend.h"
#include "SilentClockDevice.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

namespace Quorvel::Brisk
{

/** The output and input channel pairs of the audio device the engine plays on. The engine is its only kind and
    this program never changes the pairs; it stays as the engine's documented shape, for a host that would. */
class StandaloneChannelsMappingSource
{
public:
    virtual ~StandaloneChannelsMappingSource() = default;

    int inputFirst = 0, inputSecond = 1, outputFirst = 0, outputSecond = 1;
};

/** How the engine takes controller MIDI, and where that choice is stored. The engine is its only kind; storing
    is part of that shape although this program only ever loads the choice. */
class StandaloneMidiMappingSource
{
public:
    virtual ~StandaloneMidiMappingSource() = default;

    /** Stops taking controller MIDI from input name. */
    virtual void disableMidiInput(const juce::String& name) = 0;
    /** Takes controller MIDI from input name. */
    virtual void enableMidiInput(const juce::String& name) = 0;
    /** Stores the controller options. */
    virtual void saveMidiSettings(juce::PropertiesFile&) {}
    /** Loads the controller options. */
    virtual void loadMidiSettings(juce::PropertiesFile&, bool) {}
};

/**
    Plays the processor the way a plug-in host would: an audio output device whose callback runs the processor,
    and controller-keyboard MIDI collected from the enabled inputs.
*/
class StandaloneEngine final : public juce::AudioSource,
                               public StandaloneChannelsMappingSource,
                               public StandaloneMidiMappingSource,
                               private juce::Timer
{
public:
    /** Opens the saved audio device (a "DEVICESETUP" element) or the default one; with silentClockOnly, none: the
        silent clock alone drives the link (the command line's headless restore, and tests). */
    StandaloneEngine(juce::AudioProcessor& processor, const juce::XmlElement* savedDeviceState,
                     Platform::MidiPortBackend& midiBackend, bool silentClockOnly = false);
    /** The same with the given audio device types before the silent clock (tests bring their own). */
    StandaloneEngine(juce::AudioProcessor& processor, const juce::XmlElement* savedDeviceState,
                     Platform::MidiPortBackend& midiBackend, Platform::ClockedAudioDeviceManager::TypeFactory types);
    ~StandaloneEngine() override;

    void prepareToPlay(int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override;

    void disableMidiInput(const juce::String& name) override;
    void enableMidiInput(const juce::String& name) override;
    void saveMidiSettings(juce::PropertiesFile& userSettings) override;
    void loadMidiSettings(juce::PropertiesFile& userSettings, bool defaultAny) override;

    /** Enables every MIDI input as a controller input. */
    void enableAllMidiInputs();
    /** Enables the first input that the saved device state had enabled. */
    void attachFirstEnabledMidiInput();
    /** Disables every controller input. */
    void disableAllMidiInputs();
    /** Whether input name is enabled as a controller input. */
    [[nodiscard]] bool isMidiInputEnabled(const juce::String& name) const;

    [[nodiscard]] juce::AudioDeviceManager& getDeviceManager() noexcept { return deviceManager; }
    /** Keeps a clock running when the sound card fails. */
    [[nodiscard]] ClockKeeper& getClockKeeper() noexcept { return *clockKeeper; }
    /** Passes controller MIDI on every channel (0) or only on channel 1..16. */
    void setMidiChannel(int channel) noexcept { midiChannel = channel; }
    void setMidiIsAny(bool any) noexcept { midiIsAny = any; }

    /** Keeps the channel messages on channel (1..16) and drops everything else; 0 keeps all. */
    static void filterChannel(const juce::MidiBuffer& source, juce::MidiBuffer& destination, int channel);

private:
    void start(const juce::XmlElement* savedDeviceState);
    void timerCallback() override;

    juce::AudioProcessor& processor;
    Platform::MidiPortBackend& backend;
    Platform::ClockedAudioDeviceManager deviceManager;
    std::unique_ptr<ClockKeeper> clockKeeper; // lives until the device has closed: the callback counts blocks
    juce::AudioSourcePlayer player;
    juce::MidiMessageCollector midiCollector;
    /** Controller input, collected; it wakes a resting silent clock so that it is played at once. */
    Platform::ClockWakingInput controllerInput{midiCollector};
    juce::ChannelRemappingAudioSource remapper;
    juce::MidiBuffer incomingMidi;
    juce::MidiBuffer filteredMidi;
    std::map<juce::String, std::unique_ptr<Platform::MidiInputPort>> enabledInputs;
    juce::StringArray savedEnabledInputs;
    int numInputChannels = 0;
    int numOutputChannels = 2;
    std::atomic<int> midiChannel{0};
    bool midiIsAny = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StandaloneEngine)
};

} // namespace Quorvel::Brisk
