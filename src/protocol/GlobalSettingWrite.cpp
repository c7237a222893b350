/*
 * Runs a two-step exchange: start() requests the settings modality, and answer() sends the setting
 * itself once that is accepted. The writeSent flag tells which reply is due, and a refusal at
 * either step ends the exchange.
 */
#include "GlobalSettingWrite.h"

#include "SysExFrames.h"
#include "Timeouts.h"

namespace Quorvel::ZEPH
{

GlobalSettingWrite::GlobalSettingWrite(int settingNumber, int newValue, bool wideValue)
    : RequestSequence(Timeouts::exchangeMs)
    , setting(settingNumber)
    , value(newValue)
    , wide(wideValue)
{
}

ExchangeStep GlobalSettingWrite::start(juce::int64 nowMs)
{
    return begin(modalityMessage(Modality::settings), nowMs);
}

juce::MidiMessage GlobalSettingWrite::writeMessage(int setting, int value, bool wide)
{
    const int hi = (setting >> 8) & 0xFF;
    const int lo = setting & 0xFF;
    // For setting 0x0C and value 300 the arguments are 20 0C 02 2C, since 300 = 2 * 128 + 44.
    if (wide)
        return buildSysEx(Command::writeGlobalSetting,
                          {hi | GlobalSetting::wideValueFlag, lo, (value >> 7) & 0x7F, value & 0x7F});
    return buildSysEx(Command::writeGlobalSetting, {hi, lo, value & 0xFF});
}

ExchangeStep GlobalSettingWrite::answer(const juce::uint8* payload, size_t size, juce::uint64 arrival, juce::int64)
{
    // Each answer is taken only in the step that awaits it.
    if (!writeSent && isReplyTo(payload, size, arrival, Command::setModality))
    {
        if (!isAccepted(payload))
            return end(Outcome::refused);
        // Once set, a repeated modality reply no longer matches the first step, so the write goes
        // out only once.
        writeSent = true;
        return sendNext(writeMessage(setting, value, wide));
    }
    if (writeSent && isReplyTo(payload, size, arrival, Command::writeGlobalSetting))
        return isAccepted(payload) ? succeed() : end(Outcome::refused);
    return waitOn();
}

} // namespace Quorvel::ZEPH
