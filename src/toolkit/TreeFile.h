#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace Quorvel::Brisk
{

/** Writes tree to file as a tree stream so that a failure or a power cut leaves the old file or the new one, never
    a torn one: the new one reaches the disk under another name first, then takes the file's name in one step.
    What an earlier write cut short left beside the file is cleared first. Returns whether the file now holds the
    tree. */
bool writeTreeFile(const juce::ValueTree& tree, const juce::File& file);

} // namespace Quorvel::Brisk
