#pragma once

#include <juce_events/juce_events.h>

namespace Quorvel::Products::ZEPH
{

class DeviceMirror;

/** Keeps the pattern model in step with the device: reads back the tracks it reports changed, one read at a time. */
class PatternUpdater final : public juce::AsyncUpdater, private juce::Timer
{
public:
    /** Keeps mirror's pattern in step; the mirror owns the updater. */
    explicit PatternUpdater(DeviceMirror& mirror);
    ~PatternUpdater() override;

    /** Reads the tracks reported changed, unless a pattern read runs. */
    void handleAsyncUpdate() override;

private:
    void timerCallback() override;

    DeviceMirror& mirror;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PatternUpdater)
};

} // namespace Quorvel::Products::ZEPH
