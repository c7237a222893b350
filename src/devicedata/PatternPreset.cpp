/*
 * Converts a pattern's blocks to and from a preset tree whose properties are named "0" to "12".
 * Reading is all or nothing: one missing or malformed block empties the whole result. The stream
 * forms only wrap the tree forms.
 */
#include "PatternPreset.h"

#include <toolkit/SafeTreeReader.h>

namespace Quorvel::ZEPH::PatternPreset
{

bool decodeBlockText(const juce::String& text, juce::MemoryBlock& block)
{
    const auto dot = text.indexOfChar('.');
    const auto digits = text.substring(0, dot);
    // A dot at 0 or below means an empty size or no dot at all; the limit of nine digits keeps
    // size * 8 below from overflowing.
    if (dot <= 0 || dot > 9 || !digits.containsOnly("0123456789"))
        return false;

    const auto size = static_cast<juce::int64>(digits.getLargeIntValue());
    const auto characters = static_cast<juce::int64>(text.length() - dot - 1);
    // Six bits per character, rounded up: 10 bytes need (80 + 5) / 6 = 14 characters.
    if (characters != (size * 8 + 5) / 6)
        return false;

    // Decoding into a local leaves the caller's block untouched on failure.
    juce::MemoryBlock decoded;
    if (!decoded.fromBase64Encoding(text))
        return false;
    block = std::move(decoded);
    return true;
}

juce::Array<juce::MemoryBlock> toBlocks(const void* stream, size_t size)
{
    return toBlocks(Brisk::SafeTreeReader::read(stream, size, Brisk::SafeTreeReader::Values::plain));
}

juce::Array<juce::MemoryBlock> toBlocks(const juce::ValueTree& tree)
{
    juce::Array<juce::MemoryBlock> blocks;
    if (!tree.isValid())
        return blocks;

    for (int i = 0; i < numBlocks; ++i)
    {
        const juce::Identifier name{juce::String(i)};
        if (!tree.hasProperty(name))
            return {};
        juce::MemoryBlock block;
        if (!tree[name].isString() || !decodeBlockText(tree[name].toString(), block))
            return {};
        blocks.add(block);
    }
    return blocks;
}

// Writes however many blocks it is given, but toBlocks() takes the tree back only if all numBlocks
// are there.
juce::ValueTree toTree(const juce::Array<juce::MemoryBlock>& blocks)
{
    juce::ValueTree tree("ZEPHDrumPattern");
    for (int i = 0; i < blocks.size(); ++i)
        tree.setProperty(juce::Identifier(juce::String(i)), blocks.getReference(i).toBase64Encoding(), nullptr);
    return tree;
}

juce::MemoryBlock toStream(const juce::Array<juce::MemoryBlock>& blocks)
{
    juce::MemoryOutputStream out;
    toTree(blocks).writeToStream(out);
    return out.getMemoryBlock();
}

} // namespace Quorvel::ZEPH::PatternPreset
