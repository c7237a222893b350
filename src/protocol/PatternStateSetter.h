#pragma once

#include "../devicelink/TimedRequest.h"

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
    /** Whether the write sent as number position may take the reply of the current dispatch. */
    bool claim(int position, juce::uint64 dispatch)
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
};

/** Writes one pattern block into the edit buffer (36 03) or into a pattern slot (28 03). */
class PatternStateSetter final : public AcknowledgedRequest
{
public:
    /** Flags of the first block of a store into a slot. */
    static constexpr int firstStoreBlock = 0x60;
    /** Flags of every further block of a store into a slot. */
    static constexpr int nextStoreBlock = 0x40;
    /** Flags of a block loaded into the edit buffer. */
    static constexpr int editBufferBlock = 0x10;

    /** A negative slot means the edit buffer. */
    PatternStateSetter(ZEPHAudioProcessor& hub, int blockNumber, juce::MemoryBlock blockBytes, int blockFlags,
                       int slot);

    /** When set, the write takes only the reply its place in a run of writes entitles it to. */
    void takeRepliesInOrder(std::shared_ptr<AcknowledgementOrder> sharedOrder, int position)
    {
        order = std::move(sharedOrder);
        orderPosition = position;
    }

    /** Starts the 5000 ms clock, records itself as the current transfer and sends the block. */
    void start();

    /** The message for a block. */
    [[nodiscard]] static juce::MidiMessage blockMessage(int blockNumber, const juce::MemoryBlock& bytes, int flags,
                                                        int slot);

private:
    bool takesReply() override;

    std::shared_ptr<AcknowledgementOrder> order;
    int orderPosition = 0;
    const juce::MemoryBlock blockBytes;
    const int blockNumber, blockFlags, slot;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PatternStateSetter)
};

} // namespace Quorvel::ZEPH
