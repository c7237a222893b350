#pragma once

#include "RequestSequence.h"

namespace Quorvel::ZEPH
{

/** Writes one global setting: the settings modality (11 01 05), then, once it is accepted, the write (21). */
class GlobalSettingWrite final : public RequestSequence
{
public:
    /** wide: the value goes as two 7-bit bytes. */
    GlobalSettingWrite(int setting, int value, bool wide);

    ExchangeStep start(juce::int64 nowMs) override;
    ExchangeStep answer(const juce::uint8* payload, size_t size, juce::uint64 arrival, juce::int64 nowMs) override;

    /** The write message: 21 hi lo value, or with the wide flag in hi and the value as two 7-bit bytes. */
    [[nodiscard]] static juce::MidiMessage writeMessage(int setting, int value, bool wide);

private:
    const int setting, value;
    const bool wide;
    bool writeSent = false;
};

} // namespace Quorvel::ZEPH
