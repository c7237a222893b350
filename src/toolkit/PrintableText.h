#pragma once

#include <juce_core/juce_core.h>

namespace Quorvel::Brisk
{

/** Text from outside (a port's name, a file's) as it may be shown on a terminal, in a window or in a log: each
    control character written out as an escape ("\n", "\t", "\x1b"), so that none can move the cursor, colour the
    terminal or forge a line. */
[[nodiscard]] juce::String printable(const juce::String& text);

} // namespace Quorvel::Brisk
