/*
 * Builds an escaped copy of a text, one character at a time.
 */
#include "PrintableText.h"

namespace Quorvel::Brisk
{

juce::String printable(const juce::String& text)
{
    juce::String shown;
    shown.preallocateBytes(text.getNumBytesAsUTF8());
    for (const auto c : text)
    {
        // The backslash is doubled so that a typed \n stays distinct from a line break; 0x7
        // becomes \x07, padded to two digits.
        if (c == '\n')
            shown << "\\n";
        else if (c == '\t')
            shown << "\\t";
        else if (c == '\\')
            shown << "\\\\";
        else if (c < 0x20 || (c >= 0x7f && c < 0xa0))
            shown << "\\x" << juce::String::toHexString(static_cast<int>(c)).paddedLeft('0', 2);
        else
            shown << juce::String::charToString(c);
    }
    return shown;
}

} // namespace Quorvel::Brisk
