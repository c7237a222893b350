#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace Quorvel::Platform
{

/**
    What a device link asks of the program around it: the engine's controller MIDI inputs and the main window's
    size, which the settings file keeps. The program hands these in; an empty hook is skipped, as in a host with no
    engine or no window. Message thread.
*/
struct HostHooks
{
    /** Makes the named input the only controller input; an empty name disables them all. */
    std::function<void(const juce::String&)> setControllerMidiInput;
    /** Whether the named input is enabled as a controller input. */
    std::function<bool(const juce::String&)> isControllerInputEnabled;
    /** The main window's size as the settings file stores it. */
    std::function<juce::Point<int>()> reportedWindowSize;
    /** Resizes the main window, keeping its top-left corner. */
    std::function<void(int width, int height)> setMainWindowSize;
};

} // namespace Quorvel::Platform
