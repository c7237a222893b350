#include "ModalityEnabler.h"

#include "../devicelink/ZEPHAudioProcessor.h"

namespace Quorvel::ZEPH
{

juce::MidiMessage modalityMessage(int mode)
{
    return buildSysEx(0x11, { 0x01, mode });
}

ModalityEnabler::ModalityEnabler(ZEPHAudioProcessor& hub) : TimedRequest(hub) {}

void ModalityEnabler::start()
{
    begin(5000, modalityMessage(uploadMode));
}

void ModalityEnabler::sysExReceived(const juce::MemoryBlock& payload)
{
    if (! isReplyTo(payload, 0x11))
        return;
    succeeded = isAccepted(payload);
    finish();
}

void ModalityEnabler::receiverFinished()
{
    stopTimer();
    if (succeeded && callback)
        callback();
}

} // namespace Quorvel::ZEPH
