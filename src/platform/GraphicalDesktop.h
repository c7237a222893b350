#pragma once

#include <juce_events/juce_events.h>

namespace Quorvel::Platform::GraphicalDesktop
{

/** Whether a window can be shown: on Linux, whether the X display named by DISPLAY answers (JUCE itself crashes
    without one); elsewhere always. */
[[nodiscard]] bool isReachable();

/** Runs a JUCE application, created by create, as its main function would; without a reachable desktop it says
    "<appName> needs a graphical desktop; kitrestore-cli restores from a terminal." and returns 1 instead. */
int runApplication(int argc, char* argv[], const char* appName, juce::JUCEApplicationBase* (*create)());

} // namespace Quorvel::Platform::GraphicalDesktop
