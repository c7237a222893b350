/*
 * Fills in the storage options when the singleton is built, because the properties object needs
 * them before it can open the user settings.
 */
#include "SharedPluginData.h"

#include <platform/SettingsFolders.h>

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
    properties.setStorageParameters(options);
}

SharedPluginData::~SharedPluginData()
{
    // Clears the singleton's pointer as the object goes, since otherwise getInstance() could hand
    // out a deleted object.
    clearSingletonInstance();
}

} // namespace Quorvel::ZEPH
