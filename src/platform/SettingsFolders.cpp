#include "SettingsFolders.h"

namespace Quorvel::Platform::SettingsFolders
{

namespace
{
juce::File makerFolder(const char* name)
{
    auto folder =
        juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory).getChildFile(maker).getChildFile(name);
    if (!folder.isDirectory())
        folder.createDirectory();
    return folder;
}
} // namespace

juce::File deviceLink()
{
    // The folder keeps this name whatever the product is called, so that settings already on disk are found.
    return makerFolder("ZEPHDrumMendkit");
}

juce::File trial()
{
    return makerFolder("ZEPHDrumMendkit Trial");
}

juce::String userSettingsRelative()
{
    return juce::String(maker) + "/Kitrestore";
}

} // namespace Quorvel::Platform::SettingsFolders
