// Any bytes as a song record: the order read from it has 64 positions, and a record built from that order reads
// back as the same order.

#include <devicedata/SongRecord.h>

#include <algorithm>
#include <cstdlib>

namespace SongRecord = Quorvel::ZEPH::SongRecord;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const juce::MemoryBlock record(data, size);
    const auto order = SongRecord::orderFrom(record);
    if (order.size() != SongRecord::positions)
        std::abort();

    // SysEx carries seven-bit bytes only; a record of them is one the device can send.
    if (size == 0 || std::any_of(data, data + size, [](std::uint8_t byte) { return byte > 0x7F; }))
        return 0;
    if (SongRecord::orderFrom(SongRecord::build(data[0], order)) != order)
        std::abort();
    return 0;
}
