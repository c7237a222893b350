#include "GlobalSettingsSaver.h"

#include "../devicelink/ZEPHAudioProcessor.h"
#include "ModalityEnabler.h"

namespace Quorvel::ZEPH
{
namespace
{
constexpr int modalityCommand = 0x11;
constexpr int writeCommand = 0x21;
} // namespace

GlobalSettingsSaver::GlobalSettingsSaver(ZEPHAudioProcessor& hub, int settingNumber, int newValue, bool wideValue)
    : TimedRequest(hub), setting(settingNumber), value(newValue), wide(wideValue)
{
}

void GlobalSettingsSaver::start()
{
    begin(5000, modalityMessage(ModalityEnabler::settingsMode));
}

juce::MidiMessage GlobalSettingsSaver::writeMessage(int setting, int value, bool wide)
{
    const int hi = (setting >> 8) & 0xFF;
    const int lo = setting & 0xFF;
    if (wide)
        return buildSysEx(writeCommand, { hi | 0x20, lo, (value >> 7) & 0x7F, value & 0x7F });
    return buildSysEx(writeCommand, { hi, lo, value & 0xFF });
}

void GlobalSettingsSaver::sysExReceived(const juce::MemoryBlock& payload)
{
    if (isReplyTo(payload, modalityCommand))
    {
        if (isAccepted(payload))
            processor.sendMidiMessage(writeMessage(setting, value, wide));
        else
            finish();
    }
    else if (isReplyTo(payload, writeCommand))
    {
        finish();
    }
}

void GlobalSettingsSaver::receiverFinished()
{
    stopTimer();
}

} // namespace Quorvel::ZEPH
