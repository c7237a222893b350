#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace Quorvel::Platform
{

/**
    The link's settings as "Settings.xml" and a host's saved state keep them: the device's port names and
    channels, the controller keyboard's port and the window's size, as properties of a tree.
*/
struct LinkSettings
{
    juce::String outputDevice, inputDevice, controllerDevice;
    int outputChannel = 9;                 // 0 to 15
    int inputChannel = 0;                  // 0 (any) or 1 to 16
    int windowWidth = 0, windowHeight = 0; // 0: not kept

    /** Writes every setting into tree. */
    void writeTo(juce::ValueTree& tree) const;
    /** Takes the settings a tree holds in their own kind (names as text, channels as finite numbers clamped to
        their range); anything else leaves a setting as it was. The window's size counts only as a pair. */
    void readFrom(const juce::ValueTree& tree);

    /** Writes the settings as a tree stream; a failure leaves the previous file in place. */
    bool save(const juce::File& file) const;
    /** What load() found at the path. */
    enum class Read
    {
        fromFile,  // the settings are the file's
        absent,    // no file: the settings are as they were
        unreadable // something that is not a readable settings file: the settings are as they were
    };

    /** Reads a file save() wrote; when there is none, or it cannot be read, the settings stay as they were. */
    Read load(const juce::File& file);

    /** What the window says when the settings file could not be read. */
    static constexpr const char* unreadableText = "Settings.xml could not be read, so the default ports are used.";
};

} // namespace Quorvel::Platform
