#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace Quorvel::Brisk
{

/**
    Reads a ValueTree from JUCE's binary tree encoding, but only after checking the bytes' structure: every count
    fits in the bytes that are left, strings end inside the data, values have the sizes their markers demand,
    nesting is bounded and the tree ends exactly where the data ends. JUCE's own reader trusts the counts, so
    hostile bytes could make it loop for minutes or ask for gigabytes; anything that fails the check yields an
    invalid tree instead.
*/
class SafeTreeReader
{
public:
    /** Deepest nesting of children accepted. */
    static constexpr int maximumDepth = 32;

    /** True when data holds exactly one well-formed tree. */
    [[nodiscard]] static bool isWellFormed(const void* data, size_t size);

    /** The tree in data, or an invalid tree when the bytes are not well-formed. */
    [[nodiscard]] static juce::ValueTree read(const void* data, size_t size);

    /** The tree in a file, or an invalid tree when it is missing, too large or not well-formed. */
    [[nodiscard]] static juce::ValueTree readFile(const juce::File& file, juce::int64 maximumSize = 1 << 20);
};

} // namespace Quorvel::Brisk
