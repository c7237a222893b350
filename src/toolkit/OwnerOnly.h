#pragma once

#include <juce_core/juce_core.h>

/** Files and folders that are the user's alone: what the program keeps (kits, the log, the record) is nobody
    else's to read, on a machine whose homes others may enter. */
namespace Quorvel::Brisk::OwnerOnly
{

/** Makes a file readable and writable by its owner only (0600), a folder usable by its owner only (0700); nothing
    on Windows, whose profile folders are the user's already. False when it could not be done. */
bool keepToOwner(const juce::File& fileOrFolder);

/** Whether the folder is there and belongs to another user, or others may write in it: nothing of the program's
    is to be written there. Never on Windows. */
[[nodiscard]] bool isOthers(const juce::File& folder);

} // namespace Quorvel::Brisk::OwnerOnly
