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
    : TimedRequest(hub)
    , setting(settingNumber)
    , value(newValue)
    , wide(wideValue)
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
        return buildSysEx(writeCommand, {hi | 0x20, lo, (value >> 7) & 0x7F, value & 0x7F});
    return buildSysEx(writeCommand, {hi, lo, value & 0xFF});
}

void GlobalSettingsSaver::sysExReceived(const juce::MemoryBlock& payload)
{
    // Each reply is taken only in the step that awaits it: with several savers alive, the answer to another
    // saver's write must not end this one before its own write has gone out.
    if (!writeSent && isReplyTo(payload, modalityCommand))
    {
        if (isAccepted(payload))
        {
            writeSent = true;
            processor.sendMidiMessage(writeMessage(setting, value, wide));
        }
        else
        {
            finish();
        }
    }
    else if (writeSent && isReplyTo(payload, writeCommand))
    {
        finish();
    }
}

void GlobalSettingsSaver::receiverFinished()
{
    stopTimer();
}

} // namespace Quorvel::ZEPH
