#include "XmlFileCheck.h"

#include "BoundedFile.h"

namespace Quorvel::Brisk
{

bool xmlFileIsSafeToRead(const juce::File& file, juce::int64 maximumSize, int maximumDepth)
{
    if (!file.exists() && !BoundedFile::holdsOtherThanAFile(file) && !file.isSymbolicLink())
        return true;
    const auto bytes = BoundedFile::read(file, maximumSize);
    if (!bytes.has_value())
        return false;
    // Counts the open elements as a reader meets them: "<name" opens one, "</" and "/>" close one; declarations,
    // comments and character data open none. What the count misreads can only make it stricter.
    const auto* data = static_cast<const char*>(bytes->getData());
    const auto size = bytes->getSize();
    int depth = 0;
    for (size_t i = 0; i + 1 < size; ++i)
    {
        if (data[i] == '<')
        {
            const char next = data[i + 1];
            if (next == '/')
                --depth;
            else if (next != '?' && next != '!' && ++depth > maximumDepth)
                return false;
        }
        else if (data[i] == '/' && data[i + 1] == '>')
        {
            --depth;
        }
    }
    return true;
}

} // namespace Quorvel::Brisk
