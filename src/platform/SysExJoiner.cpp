/*
 * Works as a two-state byte machine, joining or not, whose buffer outlives each call.
 */
#include "SysExJoiner.h"

namespace Quorvel::Platform
{

bool SysExJoiner::add(juce::uint8 byte)
{
    if (byte == 0xF0)
    {
        bytes.assign(1, byte);
        joining = true;
        return false;
    }
    if (!joining || byte >= 0xF8)
        return false;
    bytes.push_back(byte);
    // The size counts the F0 and F7: 65536 bytes still pass.
    if (byte != 0xF7 && (byte & 0x80) == 0 && bytes.size() <= longest)
        return false;
    joining = false;
    return byte == 0xF7 && bytes.size() <= longest;
}

} // namespace Quorvel::Platform
