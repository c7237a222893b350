#pragma once

#include "CommandLine.h"

#include <devicelink/ZEPHDrum.h>
#include <presets/KitBackup.h>

#include <optional>

namespace Kitrestore
{

/** The kept kits --restore-kits names, or when it names none the owner's latest kit of each slot kept in the
    settings folder (file is then the folder); none, said on standard error with why, when there are none to
    write. */
[[nodiscard]] std::optional<Quorvel::Products::ZEPH::KitBackup> kitsToRestore(const CommandLine& options,
                                                                              juce::File& file);

/** Reads the kits of slots from the device to keep them, saying so; stopped by Ctrl-C or a termination signal. */
[[nodiscard]] Quorvel::Products::ZEPH::KitsToKeep readKitsToKeep(Quorvel::Products::ZEPH::ZEPHDrum& processor,
                                                                 const juce::Array<int>& slots);

/** Writes kits read into a file of the settings folder and says where; false, said on standard error, when it
    could not be written. */
bool keepKits(Quorvel::Products::ZEPH::ZEPHDrum& processor, const Quorvel::Products::ZEPH::KitsToKeep& kits);

} // namespace Kitrestore
