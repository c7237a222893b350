#pragma once

#include <juce_core/juce_core.h>

namespace Kitrestore
{

/** The options of kitrestore-cli. */
struct CommandLine
{
    juce::String inputName{"ZEPH Drum"};
    juce::String outputName{"ZEPH Drum"};
    bool listPorts = false;
    bool simulate = false;
    int simulatorLatencyMs = 0;
    int simulatorFailAt = 0;
    juce::Array<int> simulatorRefused;
    juce::String tracePath;
    /** A settings file to print instead of restoring. */
    juce::String settingsPath;
    bool showVersion = false;
    bool verify = false;
    bool showHelp = false;
    /** One sentence saying what is wrong with the arguments; empty when they are fine. */
    juce::String error;

    [[nodiscard]] static CommandLine parse(int argc, const char* const* argv);
    [[nodiscard]] static const char* helpText();
};

} // namespace Kitrestore
