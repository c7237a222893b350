#pragma once

#include "UploadResult.h"

namespace Quorvel::Products::ZEPH
{

/**
    The program's log, "Kitrestore.log" in the settings folder, written when something happened that the window's
    texts do not say: a failed or stopped upload (where it stopped, and the last messages on the wire), or a port
    that is listed but cannot be opened. Each event is appended, the newest last; once the file would grow past
    its bound it moves to "Kitrestore.log.1" (replacing the one before) and a fresh file begins, so the history
    stays bounded at two files.
*/
namespace ProgramLog
{
/** The log's file name. */
inline constexpr const char* fileName = "Kitrestore.log";

/** Past this size the log moves aside before the next event is appended; a failed upload's event is up to ~500 KB. */
inline constexpr juce::int64 rotationBytes = 1024 * 1024;

/** The older half of the history: the log as it was when it last outgrew its bound. */
[[nodiscard]] juce::File previousFile(const juce::File& file);

/** Appends a failed (or stopped) upload's event; false when the file could not be written. */
bool writeUploadFailure(const juce::File& file, const UploadResult& result, const juce::StringArray& wireLines,
                        juce::int64 bound = rotationBytes);

/** Appends that the upload record could not be written, so no later run can go on from it; false when the log
    could not be written either. */
bool writeRecordNotSaved(const juce::File& file, const juce::File& recordFile, juce::int64 bound = rotationBytes);

/** Appends that the MIDI driver stopped taking messages for a port, which was closed; false when the file could
    not be written. */
bool writeOutputStuck(const juce::File& file, const juce::String& portName, juce::int64 bound = rotationBytes);

/** Appends that a listed port could not be opened; false when the file could not be written. */
bool writePortUnavailable(const juce::File& file, const juce::String& portName, juce::int64 bound = rotationBytes);

/** Appends that a port that could not be opened has opened; false when the file could not be written. */
bool writePortFree(const juce::File& file, const juce::String& portName, juce::int64 bound = rotationBytes);
} // namespace ProgramLog

} // namespace Quorvel::Products::ZEPH
