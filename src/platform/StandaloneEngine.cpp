/*
 * Runs the processor from an audio device's callback and feeds it controller MIDI. The device
 * calls the player, which pulls from the remapper, which pulls from getNextAudioBlock(). MIDI
 * takes another way in: open ports deliver on their own threads to the collector, and each block
 * drains it, filters by channel and hands the rest to the processor. A timer looks for new inputs
 * while any input is accepted.
 */
#include "StandaloneEngine.h"
#include "Timeouts.h"

#include "MidiOnlyProcessor.h"

namespace Quorvel::Brisk
{

StandaloneEngine::StandaloneEngine(juce::AudioProcessor& processorToPlay, const juce::XmlElement* savedDeviceState,
                                   Platform::MidiPortBackend& midiBackend, bool silentClockOnly)
    : processor(processorToPlay)
    , backend(midiBackend)
    , deviceManager(silentClockOnly)
    , remapper(this, false)
{
    start(savedDeviceState);
}

StandaloneEngine::StandaloneEngine(juce::AudioProcessor& processorToPlay, const juce::XmlElement* savedDeviceState,
                                   Platform::MidiPortBackend& midiBackend,
                                   Platform::ClockedAudioDeviceManager::TypeFactory types)
    : processor(processorToPlay)
    , backend(midiBackend)
    , deviceManager(std::move(types))
    , remapper(this, false)
{
    start(savedDeviceState);
}

// The common part of both constructors. The processor and the back end are held by reference, so
// both must outlive the engine.
void StandaloneEngine::start(const juce::XmlElement* savedDeviceState)
{
    // The collector needs a rate before it is used; this one serves until prepareToPlay() gives
    // the device's own.
    midiCollector.reset(44100.0);
    // Room reserved here spares the audio thread an allocation for as long as a block's MIDI fits
    // in it.
    incomingMidi.ensureSize(16384);
    filteredMidi.ensureSize(16384);

    // The remapper drops a channel that has no mapping, which would leave the output silent.
    for (int i = 0; i < 2; ++i)
        remapper.setOutputChannelMapping(i, i);

    // The controller inputs of a saved state are opened by this engine, not by JUCE's device manager.
    std::unique_ptr<juce::XmlElement> state;
    if (savedDeviceState != nullptr && savedDeviceState->hasTagName("DEVICESETUP"))
    {
        // A copy, because the caller's element is const and the inputs are removed from it once
        // their names have been noted.
        state = std::make_unique<juce::XmlElement>(*savedDeviceState);
        for (auto* input : state->getChildWithTagNameIterator("MIDIINPUT"))
            savedEnabledInputs.add(input->getStringAttribute("name"));
        state->deleteAllChildElementsWithTagName("MIDIINPUT");
    }

    // The keeper exists before the first block can be played, and looks at the device one period later.
    std::function<bool()> linkBusy;
    // Any other kind of processor leaves linkBusy empty.
    if (auto* hub = dynamic_cast<Platform::MidiOnlyProcessor*>(&processor))
        linkBusy = [hub]
        {
            return hub->isTransferRunning();
        };
    clockKeeper = std::make_unique<ClockKeeper>(deviceManager, std::move(linkBusy));
    deviceManager.initialise(numInputChannels, numOutputChannels, state.get(), true);
    deviceManager.addAudioCallback(&player);
    // The device may already be running; the player then prepares the new source with the device's
    // rate and block size before it plays it.
    player.setSource(&remapper);

    attachFirstEnabledMidiInput();
    startTimer(Quorvel::Platform::Timeouts::controllerInputRescanMs);
}

// The timer goes first so that no rescan opens an input again. Playing ends next, and the ports
// are closed while the collector they feed still exists.
StandaloneEngine::~StandaloneEngine()
{
    stopTimer();
    player.setSource(nullptr);
    deviceManager.removeAudioCallback(&player);
    deviceManager.closeAudioDevice();
    disableAllMidiInputs();
}

void StandaloneEngine::prepareToPlay(int samplesPerBlockExpected, double sampleRate)
{
    midiCollector.reset(sampleRate);
    processor.setRateAndBufferSizeDetails(sampleRate, samplesPerBlockExpected);
    processor.prepareToPlay(sampleRate, samplesPerBlockExpected);
}

void StandaloneEngine::releaseResources()
{
    processor.releaseResources();
}

// Channel messages carry their channel, less one, in the low four bits of the status byte: 0x93
// gives 3 + 1 = 4 and passes for channel 4 only. Status bytes from 0xF0 up, such as SysEx and
// clock, have no channel and pass only when channel is 0.
void StandaloneEngine::filterChannel(const juce::MidiBuffer& source, juce::MidiBuffer& destination, int channel)
{
    destination.clear();
    for (const auto metadata : source)
    {
        const auto* data = metadata.data;
        if (channel == 0 || (data[0] < 0xF0 && (data[0] & 0x0F) + 1 == channel))
            destination.addEvent(data, metadata.numBytes, metadata.samplePosition);
    }
}

void StandaloneEngine::getNextAudioBlock(const juce::AudioSourceChannelInfo& info)
{
    // Refers to the caller's samples from startSample on, without copying them, so what the
    // processor writes is the output.
    juce::AudioBuffer<float> block(info.buffer->getArrayOfWritePointers(), info.buffer->getNumChannels(),
                                   info.startSample, info.numSamples);

    // The collector adds to the buffer it is given, so the last block's messages would be played
    // again without this.
    incomingMidi.clear();
    midiCollector.removeNextBlockOfMessages(incomingMidi, info.numSamples);
    filterChannel(incomingMidi, filteredMidi, midiChannel.load());

    {
        const juce::ScopedLock sl(processor.getCallbackLock());
        processor.processBlock(block, filteredMidi);
    }
    clockKeeper->blockPlayed();

    const auto processorChannels = processor.getTotalNumOutputChannels();
    // Copies channel 0 to the outputs the processor does not fill: a mono processor is heard on
    // both sides, a stereo one skips this.
    if (processorChannels > 0 && processorChannels < numOutputChannels)
        for (int channel = processorChannels; channel < juce::jmin(numOutputChannels, block.getNumChannels());
             ++channel)
            block.copyFrom(channel, 0, block, 0, 0, info.numSamples);
}

void StandaloneEngine::enableMidiInput(const juce::String& name)
{
    if (name.isEmpty() || isMidiInputEnabled(name))
        return;

    // The index is looked up afresh because it counts in the current list. Where two inputs share
    // a name, the first is taken and the second counts as enabled already. A port that does not
    // open is left out without an error.
    const auto index = backend.getInputNames().indexOf(name);
    if (auto port = backend.openInput(index, controllerInput))
    {
        port->start();
        enabledInputs[name] = std::move(port);
    }
}

void StandaloneEngine::disableMidiInput(const juce::String& name)
{
    const auto found = enabledInputs.find(name);
    if (found == enabledInputs.end())
        return;
    // Once stop() has returned, no callback can still be running when the port is destroyed.
    found->second->stop();
    enabledInputs.erase(found);
}

bool StandaloneEngine::isMidiInputEnabled(const juce::String& name) const
{
    return enabledInputs.find(name) != enabledInputs.end();
}

void StandaloneEngine::saveMidiSettings(juce::PropertiesFile& userSettings)
{
    userSettings.setValue("midiIsAny", midiIsAny);
    userSettings.setValue("midiChannel", midiChannel.load());
    userSettings.saveIfNeeded();
}

// Inputs are only added here; those already enabled stay so.
void StandaloneEngine::loadMidiSettings(juce::PropertiesFile& userSettings, bool defaultAny)
{
    midiIsAny = userSettings.getBoolValue("midiIsAny", defaultAny);
    if (midiIsAny)
        enableAllMidiInputs();
    else
        attachFirstEnabledMidiInput();
    midiChannel = userSettings.getIntValue("midiChannel", 0);
}

void StandaloneEngine::enableAllMidiInputs()
{
    for (const auto& name : backend.getInputNames())
        enableMidiInput(name);
}

// The system's order decides, not the saved one: with B and A saved and A, B, C listed, A is
// taken. The search ends there even if A does not open.
void StandaloneEngine::attachFirstEnabledMidiInput()
{
    for (const auto& name : backend.getInputNames())
    {
        if (savedEnabledInputs.contains(name))
        {
            enableMidiInput(name);
            return;
        }
    }
}

void StandaloneEngine::disableAllMidiInputs()
{
    // Each call erases the first entry, so the loop ends. The name passed is that entry's own key,
    // which disableMidiInput() must not use after the erase.
    while (!enabledInputs.empty())
        disableMidiInput(enabledInputs.begin()->first);
}

// Inputs plugged in since the last look are enabled; those already enabled are passed over by
// enableMidiInput().
void StandaloneEngine::timerCallback()
{
    if (midiIsAny)
        enableAllMidiInputs();
}

} // namespace Quorvel::Brisk
