#include "ProgramLog.h"

namespace Quorvel::Products::ZEPH::ProgramLog
{

namespace
{
juce::String heading(const juce::String& what)
{
    return "Kitrestore " KITRESTORE_VERSION ": " + what + ", " +
           juce::Time::getCurrentTime().toString(true, true, true, true);
}
} // namespace

bool writePortUnavailable(const juce::File& file, const juce::String& portName)
{
    return file.replaceWithText(heading("port unavailable") + "\nThe MIDI port \"" + portName +
                                "\" is there but could not be opened; another program may be using it.\n");
}

bool writeUploadFailure(const juce::File& file, const UploadResult& result, const juce::StringArray& wireLines)
{
    juce::StringArray text;
    text.add(heading("upload failed"));
    text.add("Preset " + juce::String(result.failedPreset) + " failed at " + result.describeExchange() + ".");
    juce::StringArray stored;
    for (const int n : result.storedPresets)
        stored.add(juce::String(n));
    text.add("Presets stored before it: " + (stored.isEmpty() ? juce::String("none") : stored.joinIntoString(" ")));
    text.add({});
    text.add("The last " + juce::String(wireLines.size()) + " SysEx messages (-> to the ZEPH Drum, <- from it):");
    text.addArray(wireLines);
    return file.replaceWithText(text.joinIntoString("\n") + "\n");
}

} // namespace Quorvel::Products::ZEPH::ProgramLog
