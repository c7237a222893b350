#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace Quorvel::ZEPH
{

/** The 74-byte kit record, laid out as the device stores it. */
namespace KitRecord
{
/** Size of every kit record. */
inline constexpr int size = 74;

/** A record byte and the parameter it sets. */
struct Field
{
    int offset;
    const char* parameterId;
};

/** The twelve type bytes: offsets 0..5 hold the type (1..5), offsets 6..11 the type minus one. */
[[nodiscard]] const std::array<Field, 12>& typeFields();

/** The sound bytes from offset 14 to 69, without the reserved ones, in offset order. */
[[nodiscard]] const std::array<Field, 45>& soundFields();

/** Hands each parameter a record sets to apply, with its normalised value (the types as 1..5 over 5, the sounds
    over 127). record: size bytes. */
void forEachValue(const std::uint8_t* record, const std::function<void(const char* parameterId, float value)>& apply);
} // namespace KitRecord

} // namespace Quorvel::ZEPH
