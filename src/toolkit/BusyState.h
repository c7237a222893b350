#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace Quorvel::Brisk
{

/** Whether a long piece of work runs, with a line that says what it does and how far it got: set by the thread
    that does the work, read by any. */
class BusyState
{
public:
    /** Sets all three; true when this ends a busy state. */
    bool set(bool isBusy, const juce::String& newText, float newProgress)
    {
        {
            const juce::SpinLock::ScopedLockType sl(textLock);
            text = newText;
        }
        progress = newProgress;
        return busy.exchange(isBusy) && !isBusy;
    }

    [[nodiscard]] bool isBusy() const noexcept { return busy.load(); }
    [[nodiscard]] float getProgress() const noexcept { return progress.load(); }
    [[nodiscard]] juce::String getText() const
    {
        const juce::SpinLock::ScopedLockType sl(textLock);
        return text;
    }

private:
    std::atomic<bool> busy{false};
    std::atomic<float> progress{0.0f};
    juce::SpinLock textLock;
    juce::String text; // under textLock
};

} // namespace Quorvel::Brisk
