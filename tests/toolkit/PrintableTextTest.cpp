/*
 * Runs printable over pairs of input and expected text: control characters become escapes, a
 * backslash is doubled so that it can't pass for one, and other text stays.
 */
#include <toolkit/PrintableText.h>

#include <gtest/gtest.h>

TEST(PrintableText, ControlCharactersAreWrittenOutAndTheRestIsKept)
{
    // U+009B arrives as two bytes, c2 9b, yet gives a single \x9b.
    const std::pair<juce::String, juce::String> cases[] = {
        {"ZEPH Drum MIDI 1", "ZEPH Drum MIDI 1"},
        {"\x1b[31mRED\x1b[0m\nforged line", "\\x1b[31mRED\\x1b[0m\\nforged line"},
        {"tab\there", "tab\\there"},
        {"back\\slash", "back\\\\slash"},
        {"bell\x07", "bell\\x07"},
        {juce::String(juce::CharPointer_UTF8("Trommel \xc3\xa4 \xc2\x9b")),
         juce::String(juce::CharPointer_UTF8("Trommel \xc3\xa4 \\x9b"))},
        {"", ""},
    };
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(Quorvel::Brisk::printable(text), shown) << text;
}
