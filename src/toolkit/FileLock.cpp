#include "FileLock.h"

#if JUCE_WINDOWS
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace Quorvel::Brisk
{

#if JUCE_WINDOWS

FileLock::FileLock(const juce::File& file)
{
    const auto opening = CreateFileW(file.getFullPathName().toWideCharPointer(), GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opening == INVALID_HANDLE_VALUE)
        return;
    handle = opening;
    opened = true;
    OVERLAPPED whole{};
    held = LockFileEx(opening, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole) != 0;
}

FileLock::~FileLock()
{
    if (handle != nullptr)
        CloseHandle(static_cast<HANDLE>(handle)); // lets go of the lock too
}

#else

FileLock::FileLock(const juce::File& file)
{
    // Not through a link: the lock is the user's own file, beside the record.
    descriptor = ::open(file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    opened = descriptor >= 0;
    held = opened && ::flock(descriptor, LOCK_EX | LOCK_NB) == 0;
}

FileLock::~FileLock()
{
    if (descriptor >= 0)
        ::close(descriptor); // lets go of the lock too
}

#endif

} // namespace Quorvel::Brisk
