#pragma once

#include "MidiPortBackend.h"

namespace Quorvel::Platform
{

/** Lists the ports of two back-ends one after the other, so that virtual ports can stand beside real ones. */
class CompositeMidiPortBackend : public MidiPortBackend
{
public:
    /** Both back-ends must outlive this one. */
    CompositeMidiPortBackend(MidiPortBackend& first, MidiPortBackend& second);

    [[nodiscard]] juce::StringArray getInputNames() override;
    [[nodiscard]] juce::StringArray getOutputNames() override;
    [[nodiscard]] std::unique_ptr<MidiInputPort> openInput(int index, juce::MidiInputCallback& callback) override;
    [[nodiscard]] std::unique_ptr<MidiOutputPort> openOutput(int index) override;

private:
    MidiPortBackend& first;
    MidiPortBackend& second;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CompositeMidiPortBackend)
};

} // namespace Quorvel::Platform
