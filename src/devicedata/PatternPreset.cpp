#include "PatternPreset.h"

#include "../toolkit/SafeTreeReader.h"

namespace Quorvel::ZEPH::PatternPreset
{

juce::Array<juce::MemoryBlock> toBlocks(const void* stream, size_t size)
{
    return toBlocks(Brisk::SafeTreeReader::read(stream, size));
}

juce::Array<juce::MemoryBlock> toBlocks(const juce::ValueTree& tree)
{
    juce::Array<juce::MemoryBlock> blocks;
    if (! tree.isValid())
        return blocks;

    for (int i = 0; i < numBlocks; ++i)
    {
        const juce::Identifier name{ juce::String(i) };
        if (! tree.hasProperty(name))
            return {};
        juce::MemoryBlock block;
        if (! block.fromBase64Encoding(tree[name].toString()))
            return {};
        blocks.add(block);
    }
    return blocks;
}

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
