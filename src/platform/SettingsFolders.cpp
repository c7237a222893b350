#include "SettingsFolders.h"

namespace Quorvel::Platform::SettingsFolders
{

juce::File deviceLink()
{
    // The folder keeps this name whatever the product is called, so that settings already on disk are found.
    auto folder = juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
                      .getChildFile(maker)
                      .getChildFile("ZEPHDrumMendkit");
    if (!folder.isDirectory())
        folder.createDirectory();
    return folder;
}

juce::String userSettingsRelative()
{
    return juce::String(maker) + "/Kitrestore";
}

} // namespace Quorvel::Platform::SettingsFolders
