#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace Quorvel::ZEPH
{

/**
    Hands the replies of a run of block writes to the writes in the order they were sent. The device's replies
    name no block, and every waiting write sees every reply: without this, two writes in flight would both take
    the first reply, and the run would count an acknowledgement that never came.
*/
class AcknowledgementOrder
{
public:
    AcknowledgementOrder() = default;

    /** Whether the write sent as number position may take the reply of the current dispatch. */
    [[nodiscard]] bool claim(int position, juce::uint64 dispatch)
    {
        if (position != next.load() || dispatch == lastClaimed.load())
            return false;
        lastClaimed = dispatch;
        ++next;
        return true;
    }

private:
    std::atomic<int> next{0};
    std::atomic<juce::uint64> lastClaimed{0};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AcknowledgementOrder)
};

} // namespace Quorvel::ZEPH
