// MIDI routing and clock: the part of the hub that runs in the audio callback.

#include "../devicedata/ZEPHProcessorParameter.h"
#include "../platform/SilentClockDevice.h"
#include "ZEPHAudioProcessor.h"

namespace Quorvel::ZEPH
{
namespace
{

bool passesChannelFilter(const juce::MidiMessage& message, int inputChannel)
{
    if (inputChannel == 0)
        return true;
    // System messages count as channel 0 and only pass an "any channel" filter.
    return message.getChannel() == inputChannel;
}

} // namespace

void ZEPHAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const auto numSamples = buffer.getNumSamples();
    const auto inputChannel = midiInputChannel.load();

    for (const auto metadata : midi)
    {
        const auto message = metadata.getMessage();
        if (message.getChannel() != 0 && !passesChannelFilter(message, inputChannel))
            continue;
        routeMidiMessage(message, false);
        ++panelFlags.midiInputActivity;
    }

    samplesSinceDrain += numSamples;
    if (samplesSinceDrain > 32)
    {
        deviceMidiQueue.takeAll(deviceMidi, deviceMidiArrivals);
        samplesSinceDrain = 0;

        int index = 0;
        for (const auto metadata : deviceMidi)
        {
            const auto message = metadata.getMessage();
            const auto arrival = deviceMidiArrivals[index++];
            if (message.isSysEx())
                dispatchSysEx(message, arrival);
            if (!message.isMidiClock())
                ++panelFlags.midiInputActivity;
            if (message.getChannel() != 0 && !passesChannelFilter(message, inputChannel))
                continue;
            routeMidiMessage(message, true);
        }
        deviceMidi.clear();
    }

    midi.clear();
    sendClockIfDue(numSamples);
}

void ZEPHAudioProcessor::sendClockIfDue(int numSamples)
{
    const auto sync = globalSettings.midiSync.load();
    const bool clockRuns = deviceRunning && (sync == 1 || sync == 2);
    // Clock pulses are counted in samples and want steady blocks; without them a silent clock may rest, as every
    // input that waits to be drained wakes it.
    Platform::SilentClockDevice::allowResting(!clockRuns);
    if (!clockRuns)
        return;

    const auto beatsPerMinute = juce::jmax(1, tempo.load());
    const auto interval = juce::jmax(1.0, 60.0 / beatsPerMinute * sampleRate.load() / 24.0);
    auto counter = static_cast<double>(clockSampleCounter.load() + numSamples);

    // Every clock that fell due in this block goes out: one a block would slow the tempo down wherever blocks
    // are longer than the interval (the silent clock's are 1024 samples, the interval at 240 BPM 250).
    while (counter > interval)
    {
        sendMidiMessage(juce::MidiMessage::midiClock());
        counter -= interval;
    }
    clockSampleCounter = static_cast<juce::int64>(counter);
}

void ZEPHAudioProcessor::routeMidiMessage(const juce::MidiMessage& original, bool fromDevice)
{
    if (!passesChannelFilter(original, midiInputChannel.load()))
        return;

    auto message = original;
    if (!fromDevice && message.getChannel() != 0)
        message.setChannel(juce::jlimit(0, 15, midiOutputChannel.load()) + 1);

    if (message.isController())
        controllerReceived(message.getControllerNumber(), message.getControllerValue());
    else if (message.isPitchWheel())
        pitchBendReceived(message.getPitchWheelValue());

    if (message.isMidiStart() || message.isMidiContinue())
    {
        deviceRunning = true;
        panelFlags.transportChanged = true;
    }
    else if (message.isMidiStop())
    {
        deviceRunning = false;
        clockSampleCounter = 0;
        panelFlags.transportChanged = true;
    }

    if (fromDevice)
        return;

    const juce::ScopedLock sl(outputLock);
    if (midiOutput != nullptr && midiInput != nullptr && prepared)
    {
        ++panelFlags.midiOutputActivity;
        midiOutput->send(message);
    }
}

} // namespace Quorvel::ZEPH
