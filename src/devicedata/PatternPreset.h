#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace Quorvel::ZEPH
{

/** A pattern preset: the 13 blocks of a pattern as a "ZEPHDrumPattern" tree, each block in base-64 text. */
namespace PatternPreset
{
/** Number of blocks in a pattern: the settings block and twelve tracks. */
inline constexpr int numBlocks = 13;

/**
    Decodes a block's base-64 text ("size." then the characters). JUCE's decoder believes the size in front and
    reserves that much memory first, so the text is checked to hold exactly that many bytes before decoding.
*/
[[nodiscard]] bool decodeBlockText(const juce::String& text, juce::MemoryBlock& block);

/** The blocks of a preset stream; empty when the stream is not a valid tree or lacks a block. */
[[nodiscard]] juce::Array<juce::MemoryBlock> toBlocks(const void* stream, size_t size);

/** The blocks of a preset tree; empty when it lacks a block. */
[[nodiscard]] juce::Array<juce::MemoryBlock> toBlocks(const juce::ValueTree& tree);

/** The preset tree for a pattern's blocks. */
[[nodiscard]] juce::ValueTree toTree(const juce::Array<juce::MemoryBlock>& blocks);

/** The preset stream for a pattern's blocks. */
[[nodiscard]] juce::MemoryBlock toStream(const juce::Array<juce::MemoryBlock>& blocks);
} // namespace PatternPreset

} // namespace Quorvel::ZEPH
