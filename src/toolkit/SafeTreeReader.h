#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace Quorvel::Brisk
{

/**
    Reads a ValueTree from JUCE's binary tree encoding, but only after checking the bytes' structure: every count
    fits in the bytes that are left, strings end inside the data, values have the sizes their markers demand,
    nesting is bounded, no node repeats a property name or holds more than a few dozen, the whole tree has a bounded
    number of nodes, and the tree ends exactly where the data ends. JUCE's own reader trusts the counts, so hostile
    bytes could make it loop for minutes or ask for gigabytes, and its property set searches names one by one, so a
    file of many thousand names would take minutes to read; anything that fails the check yields an invalid tree.
*/
class SafeTreeReader
{
public:
    /** Deepest nesting of children accepted. */
    static constexpr int maximumDepth = 32;
    /** Most properties of one node (the program's trees hold at most about thirty). */
    static constexpr int maximumProperties = 64;
    /** Most nodes in one tree. */
    static constexpr int maximumNodes = 256;

    /** Which kinds of value a tree may hold. */
    enum class Values
    {
        /** Whatever JUCE writes. */
        any,
        /** Numbers, booleans and text: all that settings, saved state and presets ever hold. */
        plain
    };

    /** True when data holds exactly one well-formed tree. */
    [[nodiscard]] static bool isWellFormed(const void* data, size_t size, Values values = Values::any);

    /** The tree in data, or an invalid tree when the bytes are not well-formed. */
    [[nodiscard]] static juce::ValueTree read(const void* data, size_t size, Values values = Values::any);

    /** The tree in a file, or an invalid tree when it is missing, too large, not a regular file (a device, a pipe)
        or not well-formed. */
    [[nodiscard]] static juce::ValueTree readFile(const juce::File& file, Values values = Values::any,
                                                  juce::int64 maximumSize = 1 << 20);

    /** A number property, clamped to low..high; fallback when it is absent, not a number, or not finite. */
    [[nodiscard]] static double number(const juce::ValueTree& tree, const juce::Identifier& name, double low,
                                       double high, double fallback);

    /** A text property; fallback when it is absent or not text (a number is never turned into a name). */
    [[nodiscard]] static juce::String text(const juce::ValueTree& tree, const juce::Identifier& name,
                                           const juce::String& fallback);
};

} // namespace Quorvel::Brisk
