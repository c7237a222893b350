#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace Quorvel::Platform
{

/** A JUCE audio processor that only takes MIDI: a silent stereo output, no tail, one unnamed program and no
    state of its own. What a MIDI hub leaves as it is of JUCE's processor interface. */
class MidiOnlyProcessor : public juce::AudioProcessor
{
public:
    MidiOnlyProcessor()
        : juce::AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true))
    {
    }

    void releaseResources() override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}

    /** Whether an exchange with the device is under way: the engine's clock keeper keeps a clock running through
        one even when the sound card fails. */
    [[nodiscard]] virtual bool isTransferRunning() const { return false; }
};

} // namespace Quorvel::Platform
