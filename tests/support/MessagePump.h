#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace Kitrestore::Testing
{

/** Runs the message loop until condition holds or timeoutMs passes; returns whether the condition held. */
inline bool pumpUntil(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return condition();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
    return true;
}

/** Runs the message loop for about ms milliseconds. */
inline void pumpFor(int ms)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(ms);
    while (juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
}

} // namespace Kitrestore::Testing
