#pragma once

#include <toolkit/MessageLoop.h>

#include <functional>

namespace Kitrestore::Testing
{

/** Runs the message loop until condition holds or timeoutMs passes; returns whether the condition held. */
inline bool pumpUntil(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    return Quorvel::Brisk::runMessageLoopUntil(condition, timeoutMs);
}

/** Runs the message loop for about ms milliseconds. */
inline void pumpFor(int ms)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(ms);
    while (juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
}

} // namespace Kitrestore::Testing
