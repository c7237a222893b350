#pragma once

#include "CommandLine.h"

#include <devicelink/ZEPHDrum.h>
#include <platform/HostTrace.h>

namespace Kitrestore
{

/** Runs the upload the options ask for (or writes the kept kits restoring holds back, when given), with its
    progress on standard output, and returns how it ended. */
[[nodiscard]] Quorvel::Products::ZEPH::UploadResult runUpload(Quorvel::Products::ZEPH::ZEPHDrum& processor,
                                                              const CommandLine& options,
                                                              Quorvel::Platform::HostTrace* trace,
                                                              const Quorvel::Products::ZEPH::KitBackup* restoring);

/** How the upload ended, what is stored, and the way on: on standard output, a failure on standard error.
    restoredFrom: the kept file written back, for --restore-kits. */
void printUploadResult(const Quorvel::Products::ZEPH::UploadResult& result, const CommandLine& options,
                       const juce::File& restoredFrom = {});

} // namespace Kitrestore
