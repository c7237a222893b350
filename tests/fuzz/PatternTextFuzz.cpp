// Any bytes as a factory pattern stream and as a block's base-64 text: what decodes must encode back to itself.

#include <devicedata/PatternPreset.h>

#include <cstdlib>
#include <cstring>

namespace PatternPreset = Quorvel::ZEPH::PatternPreset;

namespace
{
/** JUCE compares two empty blocks with a null pointer; equal sizes and equal bytes, without that. */
bool same(const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    return a.getSize() == b.getSize() && (a.isEmpty() || std::memcmp(a.getData(), b.getData(), a.getSize()) == 0);
}

bool same(const juce::Array<juce::MemoryBlock>& a, const juce::Array<juce::MemoryBlock>& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (!same(a.getReference(i), b.getReference(i)))
            return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto blocks = PatternPreset::toBlocks(data, size);
    if (!blocks.isEmpty())
    {
        const auto stream = PatternPreset::toStream(blocks);
        if (!same(PatternPreset::toBlocks(stream.getData(), stream.getSize()), blocks))
            std::abort();
    }

    // Block texts reach the decoder only as tree strings, which the tree reader has checked to be valid UTF-8.
    const auto* characters = reinterpret_cast<const char*>(data);
    if (!juce::CharPointer_UTF8::isValidString(characters, static_cast<int>(size)))
        return 0;
    juce::MemoryBlock block;
    if (PatternPreset::decodeBlockText(juce::String::fromUTF8(characters, static_cast<int>(size)), block))
    {
        juce::MemoryBlock again;
        if (!PatternPreset::decodeBlockText(block.toBase64Encoding(), again) || !same(again, block))
            std::abort();
    }
    return 0;
}
