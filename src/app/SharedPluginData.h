#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

namespace Quorvel::ZEPH
{

/** The process-wide user settings ("settings.properties" under Quorvel/Kitrestore); this program only reads it. */
class SharedPluginData final : public juce::DeletedAtShutdown
{
public:
    SharedPluginData();
    ~SharedPluginData() override;

    /** The user settings file and its options. */
    juce::ApplicationProperties properties;
    /** The settings file, when what was found there could not be read safely (none otherwise), and where it was
        put aside (none when it could not be moved, and so is left unread only this once). */
    juce::File unreadableFile, setAside;

    JUCE_DECLARE_SINGLETON(SharedPluginData, false)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SharedPluginData)
};

} // namespace Quorvel::ZEPH
