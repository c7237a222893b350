#include "XmlFileCheck.h"

#include "BoundedFile.h"

#include <algorithm>
#include <cstring>

namespace Quorvel::Brisk
{

bool xmlFileIsSafeToRead(const juce::File& file, juce::int64 maximumSize, int maximumDepth)
{
    if (!file.exists() && !BoundedFile::holdsOtherThanAFile(file) && !file.isSymbolicLink())
        return true;
    const auto bytes = BoundedFile::read(file, maximumSize);
    if (!bytes.has_value())
        return false;
    const auto* data = static_cast<const char*>(bytes->getData());
    const auto size = bytes->getSize();
    // JUCE's properties reader tries its binary format first, compressed or not: only text that starts as XML does
    // is given to it, so that it never reaches that reader.
    size_t start = 0;
    while (start < size && (data[start] == ' ' || data[start] == '\t' || data[start] == '\r' || data[start] == '\n'))
        ++start;
    if (size > 0 && (start == size || data[start] != '<'))
        return false;
    // Counts the open elements as a reader meets them: "<name" opens one, "</" and "/>" close one; declarations and
    // character data open none, and comments are passed over whole. A value escaped in an attribute ("&lt;a&gt;") is
    // XML that is read again (a saved device state is), so its elements count too, as if they were the file's. The
    // count never goes below nothing: closings that close nothing cannot make room for deeper nesting. What it
    // misreads can only make it stricter.
    const auto at = [data, size](size_t i, const char* text)
    {
        const auto length = std::strlen(text);
        return i + length <= size && std::memcmp(data + i, text, length) == 0;
    };
    int depth = 0;
    for (size_t i = start; i < size; ++i)
    {
        if (at(i, "<!--"))
        {
            static constexpr char closing[] = "-->";
            const auto* end = std::search(data + i + 4, data + size, closing, closing + 3);
            if (end == data + size)
                return false;
            i = static_cast<size_t>(end - data) + 2;
            continue;
        }
        const bool opening = data[i] == '<' || at(i, "&lt;");
        const size_t after = data[i] == '<' ? i + 1 : i + 4;
        if (opening && after < size)
        {
            const char next = data[after];
            if (next == '/')
                depth = std::max(0, depth - 1);
            else if (next != '?' && next != '!' && ++depth > maximumDepth)
                return false;
        }
        else if (at(i, "/>") || at(i, "/&gt;"))
        {
            depth = std::max(0, depth - 1);
        }
    }
    return true;
}

} // namespace Quorvel::Brisk
