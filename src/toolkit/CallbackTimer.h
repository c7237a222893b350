#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace Quorvel::Brisk
{

/** A JUCE timer that runs a callable on the message thread, for an owner that should not be a timer itself. */
class CallbackTimer final : public juce::Timer
{
public:
    explicit CallbackTimer(std::function<void()> onTick)
        : tick(std::move(onTick))
    {
    }
    ~CallbackTimer() override { stopTimer(); }

    void timerCallback() override { tick(); }

private:
    const std::function<void()> tick;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CallbackTimer)
};

} // namespace Quorvel::Brisk
