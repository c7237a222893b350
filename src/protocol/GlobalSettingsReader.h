#pragma once

#include "RequestSequence.h"

#include <array>

namespace Quorvel::ZEPH
{

/** Reads the seven global settings in a chain of read-setting requests, on one clock for the whole chain. */
class GlobalSettingsReader final : public RequestSequence
{
public:
    /** The settings in the order they are read. */
    static constexpr std::array<int, 7> readOrder{GlobalSetting::knobBehaviour,     GlobalSetting::unlabelled,
                                                  GlobalSetting::sendProgramChange, GlobalSetting::receiveProgramChange,
                                                  GlobalSetting::midiInterface,     GlobalSetting::midiSoftThru,
                                                  GlobalSetting::midiSync};

    GlobalSettingsReader();

    ExchangeStep start(juce::int64 nowMs) override;
    ExchangeStep answer(const juce::uint8* payload, size_t size, juce::uint64 arrival, juce::int64 nowMs) override;

    /** The values in read order, once the read has succeeded: the knob behaviour (-1 when the device has none) and
        the sync as the device sent them, the others 0 or 1. */
    [[nodiscard]] const std::array<int, 7>& getValues() const noexcept { return values; }

private:
    [[nodiscard]] juce::MidiMessage nextRequest();

    int step = 0;
    std::array<int, 7> values{};
};

} // namespace Quorvel::ZEPH
