#pragma once

#include <juce_events/juce_events.h>

#include <cstdlib>

namespace Kitrestore::Fuzzing
{

/**
    Starts JUCE's runtime once, for fuzzers that need it, and shuts it down at exit before JUCE's leak detectors
    are destroyed (a function-local static would outlive them, and they would count its objects as leaks).
*/
inline void startJuceRuntime()
{
    static juce::ScopedJuceInitialiser_GUI* runtime = nullptr;
    if (runtime != nullptr)
        return;
    runtime = new juce::ScopedJuceInitialiser_GUI();

    // The timer thread and an async updater are made once here, so that their leak detectors exist before the
    // handler below is registered and are therefore destroyed after it.
    struct Warm final : juce::Timer, juce::AsyncUpdater
    {
        void timerCallback() override {}
        void handleAsyncUpdate() override {}
    } warm;
    warm.startTimer(1000);
    warm.stopTimer();

    std::atexit(
        []
        {
            delete runtime;
            juce::DeletedAtShutdown::deleteAll();
        });
}

} // namespace Kitrestore::Fuzzing
