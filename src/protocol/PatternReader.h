#pragma once

#include "RequestSequence.h"

#include <array>
#include <bitset>

namespace Quorvel::ZEPH
{

/**
    Reads the device's edit-buffer pattern block by block (37 03 n), skipping tracks the device says are empty, on
    one clock for the whole read. Once it has succeeded it holds the 13 blocks (skipped ones empty) and the mask it
    was asked for.
*/
class PatternReader final : public RequestSequence
{
public:
    /** trackMask: bit k-1 stands for track block k. */
    explicit PatternReader(int trackMask);

    ExchangeStep start(juce::int64 nowMs) override;
    ExchangeStep answer(const juce::uint8* payload, size_t size, juce::uint64 arrival, juce::int64 nowMs) override;

    /** Block i at index i; those skipped or not yet read are empty. */
    [[nodiscard]] const juce::Array<juce::MemoryBlock>& getBlocks() const noexcept { return blocks; }
    /** The tracks asked for. */
    [[nodiscard]] int getTrackMask() const noexcept { return static_cast<int>(trackMask.to_ulong()); }

private:
    [[nodiscard]] ExchangeStep requestBlock(int block);
    [[nodiscard]] bool isPresent(int block) const { return present[static_cast<size_t>(block - 1)]; }

    juce::Array<juce::MemoryBlock> blocks;
    std::array<bool, 12> present{};
    int current = 0;
    const std::bitset<12> trackMask;
};

} // namespace Quorvel::ZEPH
