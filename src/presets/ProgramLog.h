#pragma once

#include "UploadResult.h"

namespace Quorvel::Products::ZEPH
{

/**
    The program's log, "Kitrestore.log" in the settings folder, written when something went wrong that the window's
    texts do not say: a failed upload (where it stopped, and the last messages on the wire), or a port that is listed
    but cannot be opened. Each such event replaces it; its size is bounded by the wire log's.
*/
namespace ProgramLog
{
/** The log's file name. */
inline constexpr const char* fileName = "Kitrestore.log";

/** Writes a failed upload's log; false when the file could not be written. */
bool writeUploadFailure(const juce::File& file, const UploadResult& result, const juce::StringArray& wireLines);

/** Writes that a listed port could not be opened; false when the file could not be written. */
bool writePortUnavailable(const juce::File& file, const juce::String& portName);
} // namespace ProgramLog

} // namespace Quorvel::Products::ZEPH
