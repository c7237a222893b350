#pragma once

#include <juce_core/juce_core.h>

#include <cstring>

namespace Quorvel::Brisk
{

/** Whether two blocks hold the same bytes. JUCE's own comparison hands memcmp the null data of an empty block. */
[[nodiscard]] inline bool sameBytes(const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    return a.getSize() == b.getSize() && (a.isEmpty() || std::memcmp(a.getData(), b.getData(), a.getSize()) == 0);
}

/** Whether two lists of blocks hold the same bytes, block for block. */
[[nodiscard]] inline bool sameBytes(const juce::Array<juce::MemoryBlock>& a, const juce::Array<juce::MemoryBlock>& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (!sameBytes(a.getReference(i), b.getReference(i)))
            return false;
    return true;
}

} // namespace Quorvel::Brisk
