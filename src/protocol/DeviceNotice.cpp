/*
 * Sorts a payload by its command byte, then by its size and a repeated or marker byte, into one
 * kind of notice with one value. Whatever matches no case comes back as the default, Kind::none.
 */
#include "DeviceNotice.h"

#include "DeviceProtocol.h"

namespace Quorvel::ZEPH
{

DeviceNotice DeviceNotice::decode(const juce::MemoryBlock& payload)
{
    const auto size = payload.getSize();
    auto at = [&payload](size_t i)
    {
        return static_cast<int>(static_cast<juce::uint8>(payload[i]));
    };
    if (size == 0)
        return {};

    // The sizes below count the command byte.
    switch (at(0))
    {
    case Command::kitChanged:
        if (size == 3 && at(1) == at(2))
            return {Kind::kit, at(1)};
        break;
    case Command::patternChanged:
        if (size == 3 && at(1) == Notice::songChanged)
            return {Kind::song, 0};
        if (size == 4 && at(2) == at(3))
            return {Kind::pattern, at(2)};
        // The mask arrives in two bytes and the lowest bit of the last is dropped: 01 then 02
        // gives 1 + 64 = 0x41, bits 0 and 6.
        if (size == 5)
            return {Kind::tracks, ((at(4) >> 1) + at(3) * 64) & allTracks};
        break;
    case Command::globalChanged:
        if (size == 4 && at(2) == Notice::songMode)
            return {Kind::songMode, at(3) != 0 ? 1 : 0};
        // The high seven bits come first: 01 then 0C gives 128 + 12 = 140.
        if (size == 5 && at(2) == Notice::tempo)
            return {Kind::tempo, at(3) * 128 + at(4)};
        break;
    default:
        break;
    }
    return {};
}

} // namespace Quorvel::ZEPH
