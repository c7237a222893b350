#pragma once

#include "MidiPortBackend.h"

namespace Quorvel::Platform
{

/** The system's MIDI ports through JUCE's MidiInput and MidiOutput; indexes refer to the current device list. */
class JuceMidiPortBackend final : public MidiPortBackend
{
public:
    JuceMidiPortBackend() = default;

    [[nodiscard]] juce::StringArray getInputNames() override;
    [[nodiscard]] juce::StringArray getOutputNames() override;
    [[nodiscard]] std::unique_ptr<MidiInputPort> openInput(int index, juce::MidiInputCallback& callback) override;
    [[nodiscard]] std::unique_ptr<MidiOutputPort> openOutput(int index) override;
    /** The system's own reason (MidiSystem::unavailableReason()). */
    [[nodiscard]] juce::String unavailableReason() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(JuceMidiPortBackend)
};

} // namespace Quorvel::Platform
