#pragma once

// The simulated device's own reading of the protocol tables: command bytes, the statuses of its refusals, and the
// byte helpers its handlers share. Apart from the program's own table, so that each checks the other.

#include "ZephDrumModel.h"

#include <algorithm>
#include <iterator>

namespace zephsim::codes
{

/** Command bytes of the protocol. */
enum Command : int
{
    modalityCommand = 0x11,
    probeCommand = 0x14,
    writeGlobal = 0x21,
    readGlobal = 0x22,
    globalNotice = 0x27,
    writeData = 0x28,
    readNames = 0x29,
    kitNotice = 0x32,
    selectKit = 0x33,
    patternNotice = 0x34,
    setState = 0x36,
    readState = 0x37
};

/** Refusal statuses this device uses. */
inline constexpr int refusedMalformed = 0x01;
inline constexpr int refusedWrongMode = 0x02;
inline constexpr int refusedNoStore = 0x03;
inline constexpr int refusedByFault = 0x7F;

inline constexpr int uploadModality = 0x0A;
inline constexpr int knownSettings[] = {0x01, 0x02, 0x05, 0x06, 0x08, 0x0B, 0x0C};

/** The bytes from index from on; none past the end. */
inline Bytes slice(const Bytes& bytes, size_t from)
{
    return from < bytes.size() ? Bytes(bytes.begin() + static_cast<long>(from), bytes.end()) : Bytes{};
}

/** head, then tail: an answer's echo before its data. (Appended one by one: GCC 12 warns of a bounds fault that is
    not there when a range goes into a vector made from a short list, once the handler is inlined.) */
inline Bytes joined(Bytes head, const Bytes& tail)
{
    head.reserve(head.size() + tail.size());
    std::copy(tail.begin(), tail.end(), std::back_inserter(head));
    return head;
}

/** A track block of four zero bytes: an empty track, which the device keeps as none. */
inline bool isAllZeroTrack(const Bytes& block)
{
    return block.size() == 4 && std::all_of(block.begin(), block.end(), [](auto b) { return b == 0; });
}

} // namespace zephsim::codes
