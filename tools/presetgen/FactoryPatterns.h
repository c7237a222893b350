#pragma once

#include "FactoryKits.h"

#include <array>

namespace presetgen
{

/** What the preset list says of a pattern. */
struct PatternInfo
{
    std::string style;
    int length = 16;
    int swing = 50;
};

/** A factory pattern: its settings block and twelve track blocks. */
struct FactoryPattern
{
    PatternInfo info;
    std::array<Bytes, 13> blocks;
};

/** The size in bytes that factory pattern n's preset stream must have. */
[[nodiscard]] int patternStreamSize(int number);

/** Factory pattern number 1..100, sized so that its preset stream has exactly patternStreamSize(number) bytes. */
[[nodiscard]] FactoryPattern factoryPattern(int number);

/** The length of JUCE's base-64 text for a block of size bytes ("size." and the characters). */
[[nodiscard]] int base64TextLength(int size);

} // namespace presetgen
