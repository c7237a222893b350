// The processor's settings: the link's settings file and the properties it adds to a host's saved state.

#include "ZEPHAudioProcessor.h"

#include <presets/ProgramLog.h>

namespace Quorvel::ZEPH
{

// The window size is filled in only when withWindow is set and the host has supplied
// reportedWindowSize; otherwise both dimensions stay as LinkSettings constructs them.
Platform::LinkSettings ZEPHAudioProcessor::currentLinkSettings(bool withWindow) const
{
    Platform::LinkSettings settings;
    settings.outputDevice = midiOutputDeviceName;
    settings.inputDevice = midiInputDeviceName;
    settings.controllerDevice = controllerInputDeviceName;
    settings.outputChannel = midiOutputChannel.load();
    settings.inputChannel = midiInputChannel.load();
    if (withWindow && hostHooks.reportedWindowSize)
    {
        const auto windowSize = hostHooks.reportedWindowSize();
        settings.windowWidth = windowSize.x;
        settings.windowHeight = windowSize.y;
    }
    return settings;
}

void ZEPHAudioProcessor::applyLinkSettings(const Platform::LinkSettings& settings)
{
    // The names are stored before any port is looked up and kept even when no such port exists
    // now: pollDevice() searches by them, so a device plugged in later is still found.
    midiOutputDeviceName = settings.outputDevice;
    midiInputDeviceName = settings.inputDevice;
    midiOutputChannel = settings.outputChannel;
    midiInputChannel = settings.inputChannel;
    controllerInputDeviceName = settings.controllerDevice;

    if (settings.windowWidth > 0 && settings.windowHeight > 0 && hostHooks.setMainWindowSize)
        hostHooks.setMainWindowSize(settings.windowWidth, settings.windowHeight);

    // An index below 0 means the port is not listed at present, and nothing is posted. Otherwise
    // the opening is posted, so it has not necessarily happened when this method returns.
    const auto outputIndex = findMidiDeviceIndex(midiOutputDeviceName, false);
    if (outputIndex >= 0)
        post([this, outputIndex] { openOutputPort(outputIndex); });

    const auto inputIndex = findMidiDeviceIndex(midiInputDeviceName, true);
    if (inputIndex >= 0)
        post([this, inputIndex] { openInputPort(inputIndex); });

    // A controller name that resolves to the device's own input is passed over here: with both at
    // index 2, setControllerInputByIndex() is not called.
    const auto controllerIndex = findMidiDeviceIndex(controllerInputDeviceName, true);
    if (controllerIndex >= 0 && controllerIndex != inputIndex)
        setControllerInputByIndex(controllerIndex);
}

void ZEPHAudioProcessor::writeCommonSettings(juce::ValueTree& tree) const
{
    currentLinkSettings(true).writeTo(tree);
}

void ZEPHAudioProcessor::readCommonSettings(const juce::ValueTree& tree)
{
    // Starting from the current values means that whatever readFrom() leaves untouched is applied
    // again unchanged.
    auto settings = currentLinkSettings(false);
    settings.readFrom(tree);
    applyLinkSettings(settings);
}

juce::File ZEPHAudioProcessor::logFile()
{
    return settingsFolder().getChildFile(Products::ZEPH::ProgramLog::fileName);
}

void ZEPHAudioProcessor::saveSettingsFile()
{
    const auto file = settingsFolder().getChildFile(settingsFileName);
    const bool saved = currentLinkSettings(true).save(file);
    // Logged once a run, as saves come with every change: the log is read for what the window does not say.
    if (!saved && !settingsSaveFailureLogged)
        Products::ZEPH::ProgramLog::writeSettingsNotSaved(logFile(), file);
    // Once set, the flag stays set even after a good save, so fail, succeed, fail logs only the
    // first failure.
    settingsSaveFailureLogged = settingsSaveFailureLogged || !saved;
}

void ZEPHAudioProcessor::loadSettingsFile()
{
    // Without a folder the method ends before settingsUnreadable is touched, and the settings in
    // use stay.
    const auto folder = settingsFolder();
    if (folder.getFullPathName().isEmpty())
        return;

    auto settings = currentLinkSettings(false);
    const auto file = folder.getChildFile(settingsFileName);
    const auto read = settings.load(file);
    // Assigned on every load that gets this far, so a later readable file clears it. Only fromFile
    // applies the settings; any other result leaves those in use alone, and only unreadable is
    // logged.
    settingsUnreadable = read == Platform::LinkSettings::Read::unreadable;
    if (read == Platform::LinkSettings::Read::fromFile)
        applyLinkSettings(settings);
    if (settingsUnreadable)
    {
        Products::ZEPH::ProgramLog::writeSettingsUnreadable(logFile(), file);
        // The window reads the ports again and says why they are the defaults.
        panelFlags.settingsChanged = true;
    }
}

} // namespace Quorvel::ZEPH
