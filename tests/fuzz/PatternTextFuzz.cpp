// Any bytes as a factory pattern stream and as a block's base-64 text: what decodes must encode back to itself.

#include <devicedata/PatternPreset.h>
#include <toolkit/SameBytes.h>

#include <cstdlib>

namespace PatternPreset = Quorvel::ZEPH::PatternPreset;
using Quorvel::Brisk::sameBytes;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto blocks = PatternPreset::toBlocks(data, size);
    if (!blocks.isEmpty())
    {
        const auto stream = PatternPreset::toStream(blocks);
        if (!sameBytes(PatternPreset::toBlocks(stream.getData(), stream.getSize()), blocks))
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
        if (!PatternPreset::decodeBlockText(block.toBase64Encoding(), again) || !sameBytes(again, block))
            std::abort();
    }
    return 0;
}
