/*
 * Joins two back-ends into one index range, first's ports before second's, and opens a port by
 * mapping its index back to its owner.
 */
#include "CompositeMidiPortBackend.h"

namespace Quorvel::Platform
{

CompositeMidiPortBackend::CompositeMidiPortBackend(MidiPortBackend& a, MidiPortBackend& b)
    : first(a)
    , second(b)
{
}

juce::StringArray CompositeMidiPortBackend::getInputNames()
{
    auto names = first.getInputNames();
    names.addArray(second.getInputNames());
    return names;
}

juce::StringArray CompositeMidiPortBackend::getOutputNames()
{
    auto names = first.getOutputNames();
    names.addArray(second.getOutputNames());
    return names;
}

std::unique_ptr<MidiInputPort> CompositeMidiPortBackend::openInput(int index, juce::MidiInputCallback& callback)
{
    // Counted afresh at each open, so index must fit the current lists: with three inputs in
    // first, 2 stays there and 4 becomes second's 1.
    const auto firstCount = first.getInputNames().size();
    return index < firstCount ? first.openInput(index, callback) : second.openInput(index - firstCount, callback);
}

std::unique_ptr<MidiOutputPort> CompositeMidiPortBackend::openOutput(int index)
{
    // Outputs are split by their own count, which may differ from the inputs'.
    const auto firstCount = first.getOutputNames().size();
    return index < firstCount ? first.openOutput(index) : second.openOutput(index - firstCount);
}

} // namespace Quorvel::Platform
