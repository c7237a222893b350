#pragma once

#include "../devicelink/TimedRequest.h"

#include <array>

namespace Quorvel::ZEPH
{

/** Reads the seven global settings in a chain of read-setting requests and copies them to the processor. */
class GlobalSettingsReader final : public CompletingRequest<>
{
public:
    /** The settings in the order they are read. */
    static constexpr std::array<int, 7> readOrder{GlobalSetting::knobBehaviour,     GlobalSetting::unlabelled,
                                                  GlobalSetting::sendProgramChange, GlobalSetting::receiveProgramChange,
                                                  GlobalSetting::midiInterface,     GlobalSetting::midiSoftThru,
                                                  GlobalSetting::midiSync};

    explicit GlobalSettingsReader(ZEPHAudioProcessor& hub);

    /** Starts the exchange clock for the whole chain and sends the first request. */
    void start();

    void sysExReceived(const juce::MemoryBlock& payload) override;

private:
    void completed() override;
    void ended() override;
    juce::MidiMessage nextRequest();

    int step = 0;
    std::array<int, 7> values{};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(GlobalSettingsReader)
};

} // namespace Quorvel::ZEPH
