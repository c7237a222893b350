#include "SharedPluginData.h"

#include <platform/SettingsFolders.h>
#include <toolkit/XmlFileCheck.h>

namespace Quorvel::ZEPH
{

JUCE_IMPLEMENT_SINGLETON(SharedPluginData)

SharedPluginData::SharedPluginData()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "settings";
    options.filenameSuffix = ".properties";
    options.folderName = Platform::SettingsFolders::userSettingsRelative();
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    // A file JUCE's reader could not get through (one of many thousand nested elements ends the program) is put
    // aside, kept for whoever looks, and the settings start from their defaults.
    if (const auto file = options.getDefaultFile(); !Brisk::xmlFileIsSafeToRead(file))
    {
        const auto aside = file.getSiblingFile(file.getFileName() + ".unreadable").getNonexistentSibling(false);
        setAside = file.moveFileTo(aside) ? aside : juce::File();
        unreadableFile = file;
        // One that cannot be moved is left where it is, unread: these settings are kept beside it this time.
        if (setAside == juce::File())
            options.applicationName = "settings-defaults";
    }
    properties.setStorageParameters(options);
}

SharedPluginData::~SharedPluginData()
{
    // Clears the singleton's pointer as the object goes, since otherwise getInstance() could hand
    // out a deleted object.
    clearSingletonInstance();
}

} // namespace Quorvel::ZEPH
