#pragma once

#include <presets/UploadPlan.h>

namespace Kitrestore::Testing
{

/** Each preset a single block and a one-byte kit: the plan's shape without the bulk. */
inline Quorvel::Products::ZEPH::UploadPlan::Content smallPreset(int preset)
{
    const auto byte = static_cast<char>(preset);
    juce::Array<juce::MemoryBlock> blocks;
    blocks.add(juce::MemoryBlock(&byte, 1));
    return {blocks, juce::MemoryBlock(&byte, 1)};
}

} // namespace Kitrestore::Testing
