/*
 * Carries the settings between the struct's fields, a property tree and a file. save() fills a new
 * tree with writeTo() and hands it to the file writer, while load() reads a tree back and passes
 * it to readFrom(). Both directions share the identifiers below, and a field whose property is
 * missing keeps its present value.
 */
#include "LinkSettings.h"

#include <toolkit/SafeTreeReader.h>
#include <toolkit/TreeFile.h>

namespace Quorvel::Platform
{
namespace
{
// These strings are the stored property names. Changing one would make the setting in existing
// files and host states go unrecognised.
const juce::Identifier outputDeviceId{"MidiOutputDevice"};
const juce::Identifier inputDeviceId{"MidiInputDevice"};
const juce::Identifier outputChannelId{"MidiOutputChannel"};
const juce::Identifier inputChannelId{"MidiInputChannel"};
const juce::Identifier controllerDeviceId{"MidiControllerInputDevice"};
const juce::Identifier splashId{"ShowSplashScreen"};
const juce::Identifier windowWidthId{"WindowWidth"};
const juce::Identifier windowHeightId{"WindowHeight"};
} // namespace

void LinkSettings::writeTo(juce::ValueTree& tree) const
{
    tree.setProperty(outputDeviceId, outputDevice, nullptr);
    tree.setProperty(inputDeviceId, inputDevice, nullptr);
    tree.setProperty(outputChannelId, outputChannel, nullptr);
    tree.setProperty(inputChannelId, inputChannel, nullptr);
    tree.setProperty(controllerDeviceId, controllerDevice, nullptr);
    // Written as a constant false; readFrom() does not look at it and no field holds it.
    tree.setProperty(splashId, false, nullptr);
    tree.setProperty(windowWidthId, windowWidth, nullptr);
    tree.setProperty(windowHeightId, windowHeight, nullptr);
}

void LinkSettings::readFrom(const juce::ValueTree& tree)
{
    using Reader = Brisk::SafeTreeReader;
    // The present value is passed as the fallback, which is how a missing name leaves the field
    // alone.
    outputDevice = Reader::text(tree, outputDeviceId, outputDevice);
    inputDevice = Reader::text(tree, inputDeviceId, inputDevice);
    // The two channel ranges differ: output counts from 0 to 15, but input uses 0 for any channel,
    // so its channels run from 1 to 16. A stored 16 is kept as an input and clamped to 15 as an
    // output.
    outputChannel = static_cast<int>(Reader::number(tree, outputChannelId, 0, 15, outputChannel));
    inputChannel = static_cast<int>(Reader::number(tree, inputChannelId, 0, 16, inputChannel));
    controllerDevice = Reader::text(tree, controllerDeviceId, controllerDevice);
    // With only one of the two present, both fields stay as they were. With both present, an
    // unusable value falls back to 0, meaning no size is kept.
    if (tree.hasProperty(windowWidthId) && tree.hasProperty(windowHeightId))
    {
        windowWidth = static_cast<int>(Reader::number(tree, windowWidthId, 0, 100000, 0));
        windowHeight = static_cast<int>(Reader::number(tree, windowHeightId, 0, 100000, 0));
    }
}

bool LinkSettings::save(const juce::File& file) const
{
    juce::ValueTree tree("InstanceState");
    writeTo(tree);
    // The old file is replaced only once the new one is complete, so a failure never leaves no settings at all.
    return Brisk::writeTreeFile(tree, file);
}

LinkSettings::Read LinkSettings::load(const juce::File& file)
{
    const auto tree = Brisk::SafeTreeReader::readFile(file, Brisk::SafeTreeReader::Values::plain);
    // An invalid tree can mean no file or a bad one, so the file's existence decides which is
    // reported. No field has been touched yet.
    if (!tree.isValid())
        return file.exists() ? Read::unreadable : Read::absent;
    readFrom(tree);
    return Read::fromFile;
}

} // namespace Quorvel::Platform
