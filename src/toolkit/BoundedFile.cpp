#include "BoundedFile.h"

#include <cerrno>
#include <filesystem>

#if !JUCE_WINDOWS
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Quorvel::Brisk::BoundedFile
{

// Follows links, so a link to a folder counts as a folder. A path whose status can't be read gives
// false, as an absent one does.
bool holdsOtherThanAFile(const juce::File& file)
{
    std::error_code error;
    const auto type = std::filesystem::status(file.getFullPathName().toStdString(), error).type();
    return !error && type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::regular;
}

std::optional<juce::MemoryBlock> read(const juce::File& file, juce::int64 maximumSize)
{
    juce::MemoryBlock bytes;
#if JUCE_WINDOWS
    if (!file.existsAsFile() || holdsOtherThanAFile(file))
        return std::nullopt;
    juce::FileInputStream in(file);
    if (!in.openedOk())
        return std::nullopt;
    // Asks for one byte more than allowed, so that a larger file shows itself: with a maximum of
    // 100, a result of 101 is refused.
    const auto size = static_cast<juce::int64>(in.readIntoMemoryBlock(bytes, static_cast<ssize_t>(maximumSize + 1)));
#else
    // Opened without waiting (a pipe put in the file's place would hold the open until someone writes to it), and
    // judged by what was opened, not by what the path showed a moment before.
    const int descriptor = ::open(file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    struct stat status
    {
    };
    // Stays -1 unless a regular file is read to its end or past the bound; an empty file gives 0
    // and so an empty block, not nothing.
    juce::int64 size = -1;
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode))
    {
        char chunk[8192];
        size = 0;
        for (;;)
        {
            const auto got = ::read(descriptor, chunk, sizeof(chunk));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
            {
                size = got < 0 ? -1 : size;
                break;
            }
            bytes.append(chunk, static_cast<size_t>(got));
            size += got;
            // Stops after the chunk that crosses the bound, so at most one chunk beyond
            // maximumSize is held in memory.
            if (size > maximumSize)
                break;
        }
    }
    ::close(descriptor);
#endif
    if (size < 0 || size > maximumSize)
        return std::nullopt;
    return bytes;
}

bool append(const juce::File& file, const juce::String& text)
{
#if JUCE_WINDOWS
    if (file.isSymbolicLink() || holdsOtherThanAFile(file))
        return false;
    return file.appendText(text, false, false, nullptr);
#else
    // Judged by what was opened: a link is refused by the open itself, and a pipe opens without waiting.
    const int descriptor = ::open(file.getFullPathName().toRawUTF8(),
                                  O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return false;
    struct stat status
    {
    };
    bool written = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
    // One an earlier version made for others to read is the owner's alone from now on.
    if (written && status.st_uid == ::geteuid() && (status.st_mode & 077) != 0)
        ::fchmod(descriptor, 0600);
    const auto* data = text.toRawUTF8();
    auto left = text.getNumBytesAsUTF8();
    while (written && left > 0)
    {
        const auto put = ::write(descriptor, data, left);
        if (put < 0 && errno == EINTR)
            continue;
        written = put > 0;
        if (written)
        {
            data += put;
            left -= static_cast<size_t>(put);
        }
    }
    return ::close(descriptor) == 0 && written;
#endif
}

} // namespace Quorvel::Brisk::BoundedFile
