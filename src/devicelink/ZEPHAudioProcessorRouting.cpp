// MIDI routing and clock: the part of the hub that runs in the audio callback.

#include "ZEPHAudioProcessor.h"

#include <devicedata/ZEPHProcessorParameter.h>
#include <platform/SilentClockDevice.h>

namespace Quorvel::ZEPH
{
namespace
{

/** The input channel filter: with a channel set (1 to 16), only channel messages on it pass; system messages count
    as channel 0 and pass only an "any channel" filter. */
bool passesChannelFilter(const juce::MidiMessage& message, int inputChannel)
{
    return inputChannel == 0 || message.getChannel() == inputChannel;
}

} // namespace

void ZEPHAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const auto numSamples = buffer.getNumSamples();

    for (const auto metadata : midi)
        if (routeMidiMessage(metadata.getMessage(), false))
            ++panelFlags.midiInputActivity;

    samplesSinceDrain += numSamples;
    if (samplesSinceDrain > Platform::DeviceMidiQueue::drainAfterSamples)
    {
        deviceMidiQueue.takeAll(deviceMidi, deviceMidiArrivals);
        samplesSinceDrain = 0;

        int index = 0;
        for (const auto metadata : deviceMidi)
        {
            const auto arrival = deviceMidiArrivals[index++];
            if (metadata.numBytes > 0 && metadata.data[0] == 0xF0)
            {
                // Read in place and handed on as bytes: a SysEx MidiMessage would allocate here.
                sysExInbox.post(metadata.data, metadata.numBytes, arrival);
                ++panelFlags.midiInputActivity;
                continue;
            }
            const auto message = metadata.getMessage();
            if (!message.isMidiClock())
                ++panelFlags.midiInputActivity;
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

    for (auto pulses = clockPacer.pulsesIn(numSamples, tempo.load(), sampleRate.load()); pulses > 0; --pulses)
        sendMidiMessage(juce::MidiMessage::midiClock());
}

bool ZEPHAudioProcessor::routeMidiMessage(const juce::MidiMessage& original, bool fromDevice)
{
    if (!passesChannelFilter(original, midiInputChannel.load()))
        return false;

    auto message = original;
    if (!fromDevice && message.getChannel() != 0)
        message.setChannel(juce::jlimit(0, 15, midiOutputChannel.load()) + 1);

    if (message.isController())
        controllerReceived(message.getControllerNumber(), message.getControllerValue());

    if (message.isMidiStart() || message.isMidiContinue())
    {
        deviceRunning = true;
        panelFlags.transportChanged = true;
    }
    else if (message.isMidiStop())
    {
        deviceRunning = false;
        clockPacer.restart();
        panelFlags.transportChanged = true;
    }

    // Messages from the device are never sent back to it.
    if (!fromDevice)
        sendMidiMessage(message);
    return true;
}

} // namespace Quorvel::ZEPH
