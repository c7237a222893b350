#pragma once

#include "UploadRecord.h"
#include "UploadResult.h"

namespace Quorvel::Products::ZEPH
{

/**
    The program's log, "Kitrestore.log" in the settings folder: the history of every upload (what it stored, on
    which ports, by which version; a failed or stopped one also where it stopped, and the last messages on the
    wire) and what the window's texts do not say, such as a port that is listed but cannot be opened. Each event is
   appended, the newest last; once the file would grow past its bound it moves to "Kitrestore.log.1" (replacing the one
   before) and a fresh file begins, so the history stays bounded at two files.
*/
namespace ProgramLog
{
/** The log's file name. */
inline constexpr const char* fileName = "Kitrestore.log";

/** Past this size the log moves aside before the next event is appended; a failed upload's event is up to ~500 KB. */
inline constexpr juce::int64 rotationBytes = 1024 * 1024;

/** The older half of the history: the log as it was when it last outgrew its bound. */
[[nodiscard]] juce::File previousFile(const juce::File& file);

/** The ports of an upload as the log names them: "Ports: "ZEPH Drum" (input), "ZEPH Drum" (output)". */
[[nodiscard]] juce::String describePorts(const juce::String& input, const juce::String& output);

/** Appends a finished upload's event: what it stored, and its ports line; false when the file could not be
    written. */
bool writeUploadFinished(const juce::File& file, const UploadResult& result, const juce::String& ports,
                         juce::int64 bound = rotationBytes);

/** Appends a failed (or stopped) upload's event, with its ports line unless that is empty; false when the file
    could not be written. */
bool writeUploadFailure(const juce::File& file, const UploadResult& result, const juce::StringArray& wireLines,
                        juce::int64 bound = rotationBytes, const juce::String& ports = {});

/** Appends that the upload record could not be written, so no later run can go on from it; false when the log
    could not be written either. */
bool writeRecordNotSaved(const juce::File& file, const juce::File& recordFile, juce::int64 bound = rotationBytes);

/** Appends that an upload replaces a record of the last upload that could not be read; false when the log could
    not be written. */
bool writeRecordReplaced(const juce::File& file, const juce::File& recordFile, juce::int64 bound = rotationBytes);

/** Appends that the settings could not be saved to settingsFile; false when the log could not be written. */
bool writeSettingsNotSaved(const juce::File& file, const juce::File& settingsFile, juce::int64 bound = rotationBytes);

/** Appends that the MIDI driver did not take a message for a port within sendLimitMs, so the port was closed, to be
    opened again once the device is plugged in again or after reopenAfterMs; false when the file could not be
    written. */
bool writeOutputStuck(const juce::File& file, const juce::String& portName, int sendLimitMs, int reopenAfterMs,
                      juce::int64 bound = rotationBytes);

/** Appends that the settings file could not be read, so the defaults were used; false when the log could not be
    written. */
bool writeSettingsUnreadable(const juce::File& file, const juce::File& settingsFile, juce::int64 bound = rotationBytes);

/** Appends that a listed port could not be opened; false when the file could not be written. */
bool writePortUnavailable(const juce::File& file, const juce::String& portName, juce::int64 bound = rotationBytes);

/** Appends that a port that could not be opened has opened; false when the file could not be written. */
bool writePortFree(const juce::File& file, const juce::String& portName, juce::int64 bound = rotationBytes);
/** Appends that the driver of an input port cut off count SysEx messages; false when the file could not be
    written. */
bool writeInputCutOff(const juce::File& file, const juce::String& portName, int count,
                      juce::int64 bound = rotationBytes);
/** Appends that the last upload was cut off, found at a start from its record; false when the file could not be
    written. */
bool writeUploadCutOff(const juce::File& file, const UploadRecord& record, juce::int64 bound = rotationBytes);
/** Appends where the kits of slots were kept before they were replaced, and what was not kept (notKept, in
    sentences); false when the file could not be written. */
bool writeKitsKept(const juce::File& file, const juce::File& keptIn, const juce::Array<int>& slots,
                   const juce::String& notKept = {}, juce::int64 bound = rotationBytes);

/** Appends that the kits about to be replaced could not be kept, and why; false when the file could not be
    written. */
bool writeKitsNotKept(const juce::File& file, const juce::String& why, juce::int64 bound = rotationBytes);
} // namespace ProgramLog

} // namespace Quorvel::Products::ZEPH
