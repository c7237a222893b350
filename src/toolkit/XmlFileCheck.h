#pragma once

#include <juce_core/juce_core.h>

namespace Quorvel::Brisk
{

/** Whether JUCE's XML reader may be given the file: it is missing (nothing is read), or it is a regular file no
    larger than maximumSize whose elements nest no deeper than maximumDepth. JUCE's reader descends once for each
    level of nesting, so a file of a few hundred thousand nested elements overflows the stack, and it reads a file
    of any size. */
[[nodiscard]] bool xmlFileIsSafeToRead(const juce::File& file, juce::int64 maximumSize = 1 << 20,
                                       int maximumDepth = 64);

} // namespace Quorvel::Brisk
