#include "ZEPHAudioProcessor.h"

#include <devicedata/ZEPHProcessorParameter.h>

namespace Quorvel::ZEPH
{

ZEPHAudioProcessor::ZEPHAudioProcessor(Platform::MidiPortBackend& portBackend)
    : backend(portBackend)
    , sysExInbox([this](const juce::uint8* data, int size, juce::uint64 arrival)
                 { dispatchSysEx(data, size, arrival); })
    , devicePoller([this] { pollDevice(); })
{
    // Short messages are drained into this buffer on the audio thread; room up front keeps it from allocating.
    deviceMidi.ensureSize(16384);
    deviceMidiArrivals.ensureStorageAllocated(2048);
    exchangeDriver = std::make_unique<ExchangeDriver>(*wireTap, [this](const juce::MidiMessage& message)
                                                      { return sendMidiMessage(message); });
}

ZEPHAudioProcessor::~ZEPHAudioProcessor()
{
    shutdownDeviceLink();
}

void ZEPHAudioProcessor::shutdownDeviceLink()
{
    if (shutDown)
        return;
    shutDown = true;

    devicePoller.stopTimer();
    pollStarted = false;
    sysExInbox.close();
    // Exchanges still queued or under way end here, without their reports: those call into the owner.
    exchangeDriver->close();

    ports.closeAll();
    wireTap->detach();
}

//==============================================================================
void ZEPHAudioProcessor::prepareToPlay(double newSampleRate, int)
{
    // Called again whenever the clock changes device. The device's queue keeps no timing, so what the drum
    // machine sent in the meantime simply waits for the next block.
    sampleRate = newSampleRate;
    prepared = true;
    pollSoon();
}

juce::AudioProcessorEditor* ZEPHAudioProcessor::createEditor()
{
    return createEditorComponent();
}

//==============================================================================
juce::uint64 ZEPHAudioProcessor::sendMidiMessage(const juce::MidiMessage& message)
{
    if (!prepared)
        return 0;
    // Logged as the driver takes it (the wire tap), not here: a message can wait in the queue for a while.
    const auto sent = ports.send(message);
    if (sent.portsOpen)
        ++panelFlags.midiOutputActivity;
    return sent.tag;
}

void ZEPHAudioProcessor::dispatchSysEx(const juce::MidiMessage& message, juce::uint64 arrival)
{
    dispatchSysEx(message.getRawData(), message.getRawDataSize(), arrival);
}

void ZEPHAudioProcessor::dispatchSysEx(const juce::uint8* data, int size, juce::uint64 arrival)
{
    if (size < 1 || data[0] != 0xF0)
        return;

    constexpr auto headerSize = static_cast<int>(sizeof(sysExHeader));
    const auto bodySize = size - 2; // without F0 and the final byte
    if (bodySize <= headerSize || std::memcmp(data + 1, sysExHeader, sizeof(sysExHeader)) != 0)
        return;

    wireTap->arrived(data, size);
    const juce::MemoryBlock payload(data + 1 + headerSize, static_cast<size_t>(bodySize - headerSize));

    const auto number = arrival != 0 ? arrival : deviceMidiQueue.arrivedSoFar() + 1;
    const juce::ScopedLock sl(dispatchLock);
    exchangeDriver->answerArrived(static_cast<const juce::uint8*>(payload.getData()), payload.getSize(), number);
    deviceNotified(payload);
}

//==============================================================================
void ZEPHAudioProcessor::startDevicePoll(int periodMs)
{
    devicePoller.startTimer(periodMs);
    pollStarted = true;
    pollSoon();
}

void ZEPHAudioProcessor::pollSoon()
{
    if (!pollStarted || pollQueued.exchange(true))
        return;
    postDeferred(
        [this]
        {
            pollQueued = false;
            pollDevice();
        });
}

void ZEPHAudioProcessor::setBusy(bool isBusy, const juce::String& text, float progress)
{
    // A transfer's end may be what an announcement or a port change was waiting for.
    if (busyState.set(isBusy, text, progress))
        pollSoon();
}

//==============================================================================
void ZEPHAudioProcessor::addDeviceParameter(ZEPHProcessorParameter* parameter)
{
    addParameter(parameter);
    parameterIndex.add(*parameter);
}

void ZEPHAudioProcessor::applyDeviceValue(const juce::String& id, float normalised)
{
    if (auto* parameter = findParameter(id))
    {
        // The value came from the device: parameterChanged() must not send it back.
        applyingDeviceState = true;
        parameter->setValue(normalised);
        parameter->sendValueChangedMessageToListeners(normalised);
        applyingDeviceState = false;
    }
}

} // namespace Quorvel::ZEPH
