#pragma once

#include <juce_core/juce_core.h>

namespace Quorvel::ZEPH
{

/**
    The song record of the song read and write: the count, then one presence mask for every seven positions
    (bit k of mask m for position 7m + k), then one pattern number per position.
*/
namespace SongRecord
{
/** Positions of the song order the program keeps. */
inline constexpr int positions = 64;

/** The order a record describes: 64 positions, -1 where empty or beyond the count or the record's end. */
[[nodiscard]] juce::Array<int> orderFrom(const juce::MemoryBlock& record);

/** A record of count positions from an order (64 positions, -1 where empty); positions past the order count as
    present with pattern 0. */
[[nodiscard]] juce::MemoryBlock build(int count, const juce::Array<int>& order);
} // namespace SongRecord

} // namespace Quorvel::ZEPH
