#include "SettingsFolders.h"

#include <toolkit/OwnerOnly.h>

namespace Quorvel::Platform::SettingsFolders
{

namespace
{
juce::File locationOf(const char* name)
{
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
        .getChildFile(maker)
        .getChildFile(name);
}

juce::File makerFolder(const char* name)
{
    auto folder = locationOf(name);
    if (!folder.isDirectory())
        folder.createDirectory();
    // The owner's alone: kept kits and the log are nobody else's to read. A folder another user made is left as
    // it is (and refused by whoever writes there).
    Brisk::OwnerOnly::keepToOwner(folder.getParentDirectory());
    Brisk::OwnerOnly::keepToOwner(folder);
    return folder;
}
} // namespace

// The folder keeps this name whatever the product is called, so that settings already on disk are found.
constexpr const char* deviceLinkName = "ZEPHDrumMendkit";

juce::File deviceLink()
{
    return makerFolder(deviceLinkName);
}

juce::File deviceLinkLocation()
{
    return locationOf(deviceLinkName);
}

constexpr const char* trialName = "ZEPHDrumMendkit Trial";

juce::File trial()
{
    return makerFolder(trialName);
}

juce::File trialLocation()
{
    return locationOf(trialName);
}

juce::String userSettingsRelative()
{
    return juce::String(maker) + "/Kitrestore";
}

} // namespace Quorvel::Platform::SettingsFolders
