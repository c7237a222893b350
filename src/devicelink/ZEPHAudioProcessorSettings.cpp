// The processor's settings file: port names, channels and window values, kept as a tree stream.

#include "../toolkit/SafeTreeReader.h"
#include "ZEPHAudioProcessor.h"

namespace Quorvel::ZEPH
{
namespace
{
const juce::Identifier outputDeviceId{"MidiOutputDevice"};
const juce::Identifier inputDeviceId{"MidiInputDevice"};
const juce::Identifier outputChannelId{"MidiOutputChannel"};
const juce::Identifier inputChannelId{"MidiInputChannel"};
const juce::Identifier controllerDeviceId{"MidiControllerInputDevice"};
const juce::Identifier splashId{"ShowSplashScreen"};
const juce::Identifier windowWidthId{"WindowWidth"};
const juce::Identifier windowHeightId{"WindowHeight"};
const char* const settingsFileName = "Settings.xml";
} // namespace

void ZEPHAudioProcessor::writeCommonSettings(juce::ValueTree& tree) const
{
    tree.setProperty(outputDeviceId, midiOutputDeviceName, nullptr);
    tree.setProperty(inputDeviceId, midiInputDeviceName, nullptr);
    tree.setProperty(outputChannelId, midiOutputChannel.load(), nullptr);
    tree.setProperty(inputChannelId, midiInputChannel.load(), nullptr);
    tree.setProperty(controllerDeviceId, controllerInputDeviceName, nullptr);
    tree.setProperty(splashId, false, nullptr);
    const auto windowSize = hostHooks.reportedWindowSize ? hostHooks.reportedWindowSize() : juce::Point<int>();
    tree.setProperty(windowWidthId, windowSize.x, nullptr);
    tree.setProperty(windowHeightId, windowSize.y, nullptr);
}

void ZEPHAudioProcessor::readCommonSettings(const juce::ValueTree& tree)
{
    // Only values of the right kind count: a name must be text, a channel a finite number, which is clamped to its
    // range; anything else leaves the setting as it was.
    using Reader = Brisk::SafeTreeReader;
    midiOutputDeviceName = Reader::text(tree, outputDeviceId, midiOutputDeviceName);
    midiInputDeviceName = Reader::text(tree, inputDeviceId, midiInputDeviceName);
    midiOutputChannel = static_cast<int>(Reader::number(tree, outputChannelId, 0, 15, midiOutputChannel.load()));
    midiInputChannel = static_cast<int>(Reader::number(tree, inputChannelId, 0, 16, midiInputChannel.load()));
    controllerInputDeviceName = Reader::text(tree, controllerDeviceId, controllerInputDeviceName);

    if (tree.hasProperty(windowWidthId) && tree.hasProperty(windowHeightId))
    {
        const auto width = static_cast<int>(Reader::number(tree, windowWidthId, 0, 100000, 0));
        const auto height = static_cast<int>(Reader::number(tree, windowHeightId, 0, 100000, 0));
        if (width > 0 && height > 0 && hostHooks.setMainWindowSize)
            hostHooks.setMainWindowSize(width, height);
    }

    const auto outputIndex = findMidiDeviceIndex(midiOutputDeviceName, false);
    if (outputIndex >= 0)
        post([this, outputIndex] { openOutputPort(outputIndex); });

    const auto inputIndex = findMidiDeviceIndex(midiInputDeviceName, true);
    if (inputIndex >= 0)
        post([this, inputIndex] { openInputPort(inputIndex); });

    const auto controllerIndex = findMidiDeviceIndex(controllerInputDeviceName, true);
    if (controllerIndex >= 0 && controllerIndex != inputIndex)
        setControllerInputByIndex(controllerIndex);
}

void ZEPHAudioProcessor::saveSettingsFile()
{
    const auto file = settingsFolder().getChildFile(settingsFileName);

    juce::ValueTree tree("InstanceState");
    writeCommonSettings(tree);

    // The old file is replaced only once the new one is complete, so a failure never leaves no settings at all.
    juce::TemporaryFile temporary(file);
    {
        juce::FileOutputStream stream(temporary.getFile(), 32768);
        if (!stream.openedOk())
            return;
        tree.writeToStream(stream);
        stream.flush();
        if (stream.getStatus().failed())
            return;
    }
    temporary.overwriteTargetFileWithTemporary();
}

void ZEPHAudioProcessor::loadSettingsFile()
{
    const auto folder = settingsFolder();
    if (folder.getFullPathName().isEmpty())
        return;

    const auto tree =
        Brisk::SafeTreeReader::readFile(folder.getChildFile(settingsFileName), Brisk::SafeTreeReader::Values::plain);
    if (tree.isValid())
        readCommonSettings(tree);
}

} // namespace Quorvel::ZEPH
