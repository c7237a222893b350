#pragma once

#include "../devicelink/TimedRequest.h"

namespace Quorvel::ZEPH
{

/** Writes one global setting: modality 05 first, then write global setting with the value. */
class GlobalSettingWrite final : public CompletingRequest<>
{
public:
    /** wide sends the value as two 7-bit bytes and marks the setting number with 0x20. */
    GlobalSettingWrite(ZEPHAudioProcessor& hub, int setting, int value, bool wide);

    /** Starts the exchange clock and sends the modality request. */
    void start();

    void sysExReceived(const juce::MemoryBlock& payload) override;

    /** The write message for a setting and value. */
    [[nodiscard]] static juce::MidiMessage writeMessage(int setting, int value, bool wide);

private:
    void completed() override { deliver(); }

    const int setting;
    const int value;
    const bool wide;
    bool writeSent = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(GlobalSettingWrite)
};

} // namespace Quorvel::ZEPH
