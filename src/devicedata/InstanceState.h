#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace Quorvel::ZEPH
{

/**
    The drum's part of the state a host saves with a project: the kit and pattern selected, the kit record and
    pattern blocks held, and the four performance settings. Kept as properties of the "InstanceState" tree, beside
    the link's settings; -1 and empty mean absent.
*/
struct InstanceState
{
    int kitNumber = -1, patternNumber = -1;
    juce::String kitName, patternName;
    juce::MemoryBlock kitRecord;
    juce::Array<juce::MemoryBlock> patternBlocks;
    float stutterType = -1.0f, stutterAmount = -1.0f, rollType = -1.0f, division = -1.0f;

    /** Writes the numbers, the kit record (when there is one), every pattern block and the four settings; the
        names are not kept. */
    void writeTo(juce::ValueTree& tree) const;
    /** Takes what a tree handed back holds, each property only in its own kind and absurd numbers clamped: absent
        numbers and settings become -1, absent names, kit record and pattern blocks stay as they were. */
    void readFrom(const juce::ValueTree& tree);
};

} // namespace Quorvel::ZEPH
