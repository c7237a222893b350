#include "GlobalSettingsReader.h"

#include "../devicelink/ZEPHAudioProcessor.h"

namespace Quorvel::ZEPH
{
GlobalSettingsReader::GlobalSettingsReader(ZEPHAudioProcessor& hub)
    : CompletingRequest(hub)
{
}

void GlobalSettingsReader::start()
{
    begin(Timeouts::exchangeMs, nextRequest());
}

juce::MidiMessage GlobalSettingsReader::nextRequest()
{
    const auto setting = readOrder[static_cast<size_t>(step++)];
    return buildSysEx(Command::readGlobalSetting, {(setting >> 8) & 0xFF, setting & 0xFF});
}

void GlobalSettingsReader::sysExReceived(const juce::MemoryBlock& payload)
{
    if (!isReplyTo(payload, Command::readGlobalSetting) || step < 1 || step > 7)
        return;

    if (!isAccepted(payload))
    {
        finish();
        return;
    }

    const bool hasValue = payload.getSize() > 4;
    const int value = hasValue ? static_cast<int>(static_cast<juce::int8>(payload[4])) : 0;
    auto& slot = values[static_cast<size_t>(step - 1)];

    switch (step)
    {
    case 1: // a device without knob behaviour answers without a value
        slot = hasValue ? value : -1;
        break;
    case 2:
        if (hasValue)
            slot = value != 0 ? 1 : 0;
        break;
    default:
        if (!hasValue)
            return; // waits for the time-out
        slot = step == 7 ? value : (value != 0 ? 1 : 0);
        break;
    }

    if (step == 7)
    {
        succeed();
        return;
    }

    sendNext(nextRequest());
}

void GlobalSettingsReader::completed()
{
    auto& settings = processor.getGlobalSettings();
    settings.knobBehaviour = values[0];
    settings.unlabelledSetting = values[1] != 0;
    settings.sendProgramChange = values[2] != 0;
    settings.receiveProgramChange = values[3] != 0;
    settings.midiInterface = values[4] != 0;
    settings.midiSoftThru = values[5] != 0;
    settings.midiSync = values[6];
    processor.getPanelFlags().portsChanged = true;
    deliver();
}

void GlobalSettingsReader::ended()
{
    processor.setBusy(false, {}, 0.0f);
}

} // namespace Quorvel::ZEPH
