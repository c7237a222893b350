#include "GlobalSettingWrite.h"

#include "../devicelink/ZEPHAudioProcessor.h"

namespace Quorvel::ZEPH
{
GlobalSettingWrite::GlobalSettingWrite(ZEPHAudioProcessor& hub, int settingNumber, int newValue, bool wideValue)
    : CompletingRequest(hub)
    , setting(settingNumber)
    , value(newValue)
    , wide(wideValue)
{
}

void GlobalSettingWrite::start()
{
    begin(Timeouts::exchangeMs, modalityMessage(Modality::settings));
}

juce::MidiMessage GlobalSettingWrite::writeMessage(int setting, int value, bool wide)
{
    const int hi = (setting >> 8) & 0xFF;
    const int lo = setting & 0xFF;
    if (wide)
        return buildSysEx(Command::writeGlobalSetting,
                          {hi | GlobalSetting::wideValueFlag, lo, (value >> 7) & 0x7F, value & 0x7F});
    return buildSysEx(Command::writeGlobalSetting, {hi, lo, value & 0xFF});
}

void GlobalSettingWrite::sysExReceived(const juce::MemoryBlock& payload)
{
    // Each reply is taken only in the step that awaits it: with several savers alive, the answer to another
    // saver's write must not end this one before its own write has gone out.
    if (!writeSent && isReplyTo(payload, Command::setModality))
    {
        if (isAccepted(payload))
        {
            writeSent = true;
            sendNext(writeMessage(setting, value, wide));
        }
        else
        {
            finish();
        }
    }
    else if (writeSent && isReplyTo(payload, Command::writeGlobalSetting))
    {
        if (isAccepted(payload))
            succeed();
        else
            finish();
    }
}

} // namespace Quorvel::ZEPH
