/*
 * Tightens and judges POSIX permissions against the effective user; on Windows both functions
 * answer at once without looking at the path.
 */
#include "OwnerOnly.h"

#if !JUCE_WINDOWS
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Quorvel::Brisk::OwnerOnly
{

bool keepToOwner(const juce::File& fileOrFolder)
{
#if JUCE_WINDOWS
    juce::ignoreUnused(fileOrFolder);
    return true;
#else
    struct stat status
    {
    };
    const auto* path = fileOrFolder.getFullPathName().toRawUTF8();
    // Never through a link: what it leads to is not the program's to change.
    if (::lstat(path, &status) != 0 || S_ISLNK(status.st_mode) || status.st_uid != ::geteuid())
        return false;
    return ::chmod(path, S_ISDIR(status.st_mode) ? 0700 : 0600) == 0;
#endif
}

bool isOthers(const juce::File& folder)
{
#if JUCE_WINDOWS
    juce::ignoreUnused(folder);
    return false;
#else
    struct stat status
    {
    };
    // Follows a link, unlike the lstat above, so the folder it leads to is judged; a failed look
    // counts as not others'.
    if (::stat(folder.getFullPathName().toRawUTF8(), &status) != 0)
        return false;
    // 0775 counts as others', 0755 does not.
    return status.st_uid != ::geteuid() || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
#endif
}

} // namespace Quorvel::Brisk::OwnerOnly
