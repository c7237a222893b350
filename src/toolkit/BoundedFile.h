#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/**
    The program's own small files, read without trusting what lies at their path: only a regular file (or a link
    to one) is read, and never more than a bound, so that a device, a pipe or an endless file in its place neither
    holds the program up nor fills its memory.
*/
namespace Quorvel::Brisk::BoundedFile
{

/** Whether something other than a regular file (a folder, a device, a pipe, a socket) is at the path. */
[[nodiscard]] bool holdsOtherThanAFile(const juce::File& file);

/** The bytes of the regular file at the path, if it is no larger than maximumSize; nothing when there is none,
    something else is there, or it is larger. */
[[nodiscard]] std::optional<juce::MemoryBlock> read(const juce::File& file, juce::int64 maximumSize);

/** Appends text (as UTF-8) to the regular file at the path, or to a new one; false when something else is there (a
    link, which is never followed, a folder, a device, a pipe) or the text could not be written all. */
bool append(const juce::File& file, const juce::String& text);

} // namespace Quorvel::Brisk::BoundedFile
