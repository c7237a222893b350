#pragma once

// What a simulated device's slots hold, written when it ends, so that a host in another process can be checked:
// one line a slot with a fingerprint of its kit and of its pattern. Given the report of a device known to hold the
// factory content, each line also says which factory preset the slot holds, if any.

#include "ZephDrumModel.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace zephsim
{

namespace SlotReport
{

/** A slot's content in brief: FNV-1a (64 bits) of its kit record and of its pattern's blocks. */
using Fingerprint = std::pair<std::uint64_t, std::uint64_t>;

/** The fingerprint of one slot of device. */
[[nodiscard]] Fingerprint of(const ZephDrumModel& device, int slot);

/** "slot N: kit K pattern P" for every slot, then " = factory preset M" or " = no factory preset" where the
    factory's fingerprints are known. */
[[nodiscard]] std::string write(const ZephDrumModel& device, const std::map<Fingerprint, int>& factory = {});

/** The fingerprints a report holds, each with its slot number: read from a device that held the factory content,
    they name the factory presets. Lines that are not slot lines are skipped. */
[[nodiscard]] std::map<Fingerprint, int> read(const std::string& report);

} // namespace SlotReport

} // namespace zephsim
