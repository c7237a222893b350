#pragma once

#include <juce_events/juce_events.h>

namespace Quorvel::Products::ZEPH
{

class ZEPHDrum;

/** Keeps the pattern model in step with the device: reads back the tracks it reports changed, one read at a time. */
class PatternUpdater final : public juce::AsyncUpdater, private juce::Timer
{
public:
    explicit PatternUpdater(ZEPHDrum& processor);
    ~PatternUpdater() override;

    void handleAsyncUpdate() override;

private:
    void timerCallback() override;

    ZEPHDrum& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PatternUpdater)
};

} // namespace Quorvel::Products::ZEPH
