/*
 * Walks a serialized tree byte by byte before JUCE decodes it, so that decoding starts only once
 * the structure has been checked. The checker moves one cursor over the caller's buffer: its tree
 * step takes a name, the properties and then the children by recursion, and a failed step ends the
 * whole walk. Reading from memory or from a file passes through this check. The property getters
 * work on a decoded tree and test a value's kind before using it.
 */
#include "SafeTreeReader.h"

#include "BoundedFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace Quorvel::Brisk
{
namespace
{

// Serves one walk: position and nodes are never reset, and the buffer must outlive the check.
class StructureCheck
{
public:
    StructureCheck(const void* data, size_t size, SafeTreeReader::Values valuesAllowed)
        : bytes(static_cast<const juce::uint8*>(data))
        , end(size)
        , values(valuesAllowed)
    {
    }

    bool tree(int depth)
    {
        // The root has depth 0, so depth 32 passes and 33 fails. The node counter runs across the
        // whole recursion: the 256th node passes, the 257th fails.
        if (depth > SafeTreeReader::maximumDepth || ++nodes > SafeTreeReader::maximumNodes || !string(false))
            return false;

        int numProperties = 0;
        // This bound also keeps the index into names inside the array.
        if (!count(numProperties) || numProperties > SafeTreeReader::maximumProperties)
            return false;
        std::array<std::string_view, SafeTreeReader::maximumProperties> names;
        for (int i = 0; i < numProperties; ++i)
        {
            const auto nameStart = position;
            if (!string(false))
                return false;
            // string() leaves position one past the terminator: a two-letter name starting at 10
            // ends with position 13, which gives length 2.
            const std::string_view name(reinterpret_cast<const char*>(bytes + nameStart), position - nameStart - 1);
            // JUCE keeps the first of two equal names and compares the rest in ways a repeated name can upset.
            const auto seen = names.begin() + i;
            if (std::find(names.begin(), seen, name) != seen)
                return false;
            *seen = name;
            if (!value())
                return false;
        }

        int numChildren = 0;
        if (!count(numChildren))
            return false;
        for (int i = 0; i < numChildren; ++i)
            if (!tree(depth + 1))
                return false;
        return true;
    }

    [[nodiscard]] bool atEnd() const noexcept { return position == end; }

private:
    [[nodiscard]] size_t left() const noexcept { return end - position; }

    // The first byte holds the sign in its top bit and the number of magnitude bytes in the rest;
    // the magnitude follows, lowest byte first. So 02 2C 01 gives 300, 82 2C 01 gives -300 and a
    // lone 00 gives 0.
    bool compressedInt(int& result)
    {
        if (left() < 1)
            return false;
        const auto sizeByte = bytes[position++];
        const auto numBytes = static_cast<size_t>(sizeByte & 0x7F);
        if (numBytes > 4 || left() < numBytes)
            return false;

        juce::uint32 magnitude = 0;
        for (size_t i = 0; i < numBytes; ++i)
            magnitude |= static_cast<juce::uint32>(bytes[position + i]) << (8 * i);
        position += numBytes;

        // Keeps the cast and the negation within int; the lowest int is refused as well.
        if (magnitude > 0x7FFFFFFFu)
            return false;
        result = (sizeByte & 0x80) != 0 ? -static_cast<int>(magnitude) : static_cast<int>(magnitude);
        return true;
    }

    // A count of things that each take at least one byte can never exceed the bytes that are left.
    bool count(int& result) { return compressedInt(result) && result >= 0 && static_cast<size_t>(result) <= left(); }

    bool string(bool allowEmpty)
    {
        const auto start = position;
        while (position < end && bytes[position] != 0)
            ++position;
        if (position == end)
            return false;
        const auto length = position - start;
        ++position;
        return (allowEmpty || length > 0) &&
               juce::CharPointer_UTF8::isValidString(reinterpret_cast<const char*>(bytes + start),
                                                     static_cast<int>(length));
    }

    bool value()
    {
        int numBytes = 0;
        if (!count(numBytes))
            return false;
        if (numBytes == 0)
            return true;

        // The count includes the marker, so an int has 5 bytes. count() has checked that they all
        // lie before end, which makes this read and the one of a string's last byte valid.
        const auto marker = bytes[position];
        const auto dataSize = static_cast<size_t>(numBytes - 1);
        switch (marker)
        {
        case 1: // int
            if (dataSize != 4)
                return false;
            break;
        case 2: // true
        case 3: // false
            if (dataSize != 0)
                return false;
            break;
        case 6: // int64
            if (values == SafeTreeReader::Values::plain)
                return false;
            [[fallthrough]];
        case 4: // double
            if (dataSize != 8)
                return false;
            break;
        case 5: // string: text and its terminator, nothing after it
        {
            if (dataSize < 1 || bytes[position + dataSize] != 0)
                return false;
            // string() moves position itself, so this case returns instead of reaching the shared
            // step below. A zero inside the text stops it short of valueEnd.
            const auto valueEnd = position + static_cast<size_t>(numBytes);
            ++position;
            return string(true) && position == valueEnd; // no terminator inside the text
        }
        case 8: // binary
            if (values == SafeTreeReader::Values::plain)
                return false;
            break;
        default:
            return false;
        }
        position += static_cast<size_t>(numBytes);
        return true;
    }

    const juce::uint8* bytes;
    size_t position = 0;
    const size_t end;
    const SafeTreeReader::Values values;
    int nodes = 0;
};

} // namespace

bool SafeTreeReader::isWellFormed(const void* data, size_t size, Values values)
{
    // string() narrows lengths to int, so larger buffers are refused up front.
    if (data == nullptr || size == 0 || size > static_cast<size_t>(std::numeric_limits<int>::max()))
        return false;
    StructureCheck check(data, size, values);
    return check.tree(0) && check.atEnd();
}

juce::ValueTree SafeTreeReader::read(const void* data, size_t size, Values values)
{
    if (!isWellFormed(data, size, values))
        return {};
    // The stream reads the caller's memory without copying it.
    juce::MemoryInputStream stream(data, size, false);
    return juce::ValueTree::readFromStream(stream);
}

juce::ValueTree SafeTreeReader::readFile(const juce::File& file, Values values, juce::int64 maximumSize)
{
    const auto bytes = BoundedFile::read(file, maximumSize);
    if (!bytes.has_value())
        return {};
    return read(bytes->getData(), bytes->getSize(), values);
}

double SafeTreeReader::number(const juce::ValueTree& tree, const juce::Identifier& name, double low, double high,
                              double fallback)
{
    // An absent property yields a void value, which fails the type test. Text is not parsed as a
    // number, while a bool counts as 0 or 1.
    const auto& value = tree[name];
    if (!(value.isInt() || value.isInt64() || value.isDouble() || value.isBool()))
        return fallback;
    const auto x = static_cast<double>(value);
    // Clamped as a double: converting an out-of-range or non-finite double to an int is undefined.
    return std::isfinite(x) ? juce::jlimit(low, high, x) : fallback;
}

juce::String SafeTreeReader::text(const juce::ValueTree& tree, const juce::Identifier& name,
                                  const juce::String& fallback)
{
    const auto& value = tree[name];
    return value.isString() ? value.toString() : fallback;
}

} // namespace Quorvel::Brisk
