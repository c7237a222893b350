#pragma once

#include <juce_core/juce_core.h>

/** Where the program keeps what it writes and reads between runs, under the maker's folder. */
namespace Quorvel::Platform::SettingsFolders
{

/** The maker's folder in the user's application data; every settings folder of the program lies in it. */
inline constexpr const char* maker = "Quorvel";

/** The device link's folder ("Settings.xml", the log, the upload record) in the user's (roaming) application data,
    created if it is missing. */
[[nodiscard]] juce::File deviceLink();

/** Where deviceLink() is, without making it (for a help text, or to tell its files). */
[[nodiscard]] juce::File deviceLinkLocation();

/** The same files for whatever runs against the simulated drum machine (kitrestore-cli --simulate,
    KitrestoreDemo), beside the device link's folder and created if it is missing: a trial never touches the record
    of a real restore. */
[[nodiscard]] juce::File trial();

/** Where trial() is, without making it. */
[[nodiscard]] juce::File trialLocation();

/** The user settings file's folder as JUCE's properties options take it: relative to where JUCE keeps them. */
[[nodiscard]] juce::String userSettingsRelative();

} // namespace Quorvel::Platform::SettingsFolders
