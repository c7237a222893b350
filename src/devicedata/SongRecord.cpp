/*
 * Translates between the byte form of a song and an array of pattern numbers. Both directions rely
 * on maskBytesFor(), which fixes where the pattern numbers begin.
 */
#include "SongRecord.h"

namespace Quorvel::ZEPH::SongRecord
{
namespace
{
int maskBytesFor(int count)
{
    return (count + 6) / 7;
}
} // namespace

juce::Array<int> orderFrom(const juce::MemoryBlock& record)
{
    juce::Array<int> order;
    order.insertMultiple(0, -1, positions);
    if (record.isEmpty())
        return order;

    const auto* bytes = static_cast<const juce::uint8*>(record.getData());
    const int size = static_cast<int>(record.getSize());
    const int count = bytes[0];
    const int maskBytes = maskBytesFor(count);

    // Positions beyond the 64 the order holds, and bytes beyond the record's end, are never touched.
    for (int i = 0; i < juce::jmin(count, positions); ++i)
    {
        // With a count of 10 there are 2 mask bytes, so position 8 has its flag in bit 1 of byte 2
        // and its number in byte 11.
        const int maskIndex = 1 + i / 7, valueIndex = 1 + maskBytes + i;
        if (maskIndex >= size || valueIndex >= size)
            break;
        // The number is read as signed, so 0xFF comes out as -1, the same as empty.
        if ((bytes[maskIndex] >> (i % 7)) & 1)
            order.set(i, static_cast<int>(static_cast<juce::int8>(bytes[valueIndex])));
    }
    return order;
}

// count must fit in one byte, because append keeps just the low eight bits.
juce::MemoryBlock build(int count, const juce::Array<int>& order)
{
    juce::MemoryBlock record;
    auto append = [&record](int value)
    {
        const auto byte = static_cast<juce::uint8>(value & 0xFF);
        record.append(&byte, 1);
    };

    append(count);
    for (int group = 0; group < maskBytesFor(count); ++group)
    {
        int mask = 0;
        for (int bit = 0; bit < 7; ++bit)
        {
            const int position = group * 7 + bit;
            if (position < count && (position >= positions || order[position] >= 0))
                mask |= 1 << bit;
        }
        append(mask);
    }
    // An empty position still takes a byte so that later numbers keep their offsets; its clear
    // mask bit tells it from pattern 0.
    for (int position = 0; position < count; ++position)
        append(position < positions && order[position] >= 0 ? order[position] : 0);
    return record;
}

} // namespace Quorvel::ZEPH::SongRecord
