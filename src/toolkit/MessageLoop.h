#pragma once

#include "Stopwatch.h"

#include <juce_events/juce_events.h>

#include <functional>

namespace Quorvel::Brisk
{

/**
    Runs the message loop until condition holds or timeoutMs passes; returns whether the condition held. For
    programs that drive the loop themselves (the headless restore, the tests).
*/
inline bool runMessageLoopUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const Stopwatch stopwatch;
    while (!condition())
    {
        if (stopwatch.remainingMs(timeoutMs) == 0)
            return condition();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
    return true;
}

} // namespace Quorvel::Brisk
