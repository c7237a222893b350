#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace presetgen
{

using Bytes = std::vector<std::uint8_t>;

/** A small deterministic generator, the same on every platform and compiler. */
class Dice
{
public:
    explicit Dice(std::uint32_t start)
        : state(start * 2654435761u + 0x9E3779B9u)
    {
    }

    std::uint32_t next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }

    /** A whole number from low to high, both included. */
    int between(int low, int high)
    {
        return low + static_cast<int>(next() % static_cast<std::uint32_t>(high - low + 1));
    }

    bool chance(int percent) { return between(1, 100) <= percent; }

private:
    std::uint32_t state;
};

/** The style a factory kit is voiced for. */
[[nodiscard]] std::string kitStyle(int number);

/** Factory kit number 1..100 as its 74-byte record. */
[[nodiscard]] Bytes factoryKit(int number);

} // namespace presetgen
