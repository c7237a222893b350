#pragma once

#include <functional>
#include <string>

#include "CommandLine.h"

#include <platform/HostTrace.h>
#include <platform/MidiPortBackend.h>
#include <presets/UploadResult.h>

#include <functional>

namespace Kitrestore
{

/** The exit statuses of kitrestore-cli. */
enum ExitCode
{
    success = 0,
    uploadFailed = 1,
    notDone = 2,
    /** The upload reported success but the simulated device does not hold every chosen preset. */
    verificationFailed = 3,
    /** The upload ended as it said, but the --trace file could not be written all the way. */
    traceNotWritten = 4,
    /** Another upload or restore (another window, another kitrestore-cli) held the device and its record. */
    anotherUpload = 5
};

/** How a session with the device ended. */
struct SessionOutcome
{
    /** An ExitCode, or 128 + the signal that stopped the session. */
    int exitCode = notDone;
    /** Whether an upload ran; its result is in upload. */
    bool uploaded = false;
    /** The user did not agree to the upload (or could not be asked): nothing was written. */
    bool declined = false;
    Quorvel::Products::ZEPH::UploadResult upload;
};

/** Asks whether the slots may be overwritten, once the device has been found: the question (what is lost, what is
    kept) and what is overwritten in a few words ("pattern and kit slots 1 to 100"); true to go on. */
using Confirmation = std::function<bool(const juce::String& question, const juce::String& overwritten)>;

/** Where the run keeps Settings.xml, its log and the upload record: a simulated run has a folder of its own, so a
    trial never touches the record of a real restore. */
[[nodiscard]] juce::File settingsFolderFor(const CommandLine& options);

/**
    Finds the drum machine on the options' ports and identifies it, then either reports what it found (--check) or,
    once the kits about to be replaced are read and confirm (when given) agrees, keeps those kits and restores
    the chosen presets (or the kept kits --restore-kits names), printing what happens; trace, when given, records
    every SysEx message and each retry. Returns once the processor is idle and audio has stopped.
*/
[[nodiscard]] SessionOutcome runSession(const CommandLine& options, Quorvel::Platform::MidiPortBackend& backend,
                                        Quorvel::Platform::HostTrace* trace = nullptr,
                                        const Confirmation& confirm = {});

} // namespace Kitrestore
