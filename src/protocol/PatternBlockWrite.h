#pragma once

#include "../devicelink/TimedRequest.h"

namespace Quorvel::ZEPH
{

/** Writes one pattern block into the edit buffer (36 03) or into a pattern slot (28 03). */
class PatternBlockWrite final : public AcknowledgedRequest
{
public:
    /** A negative slot means the edit buffer. */
    PatternBlockWrite(ZEPHAudioProcessor& hub, int blockNumber, juce::MemoryBlock blockBytes, int blockFlags, int slot);

    /** Starts the exchange clock, records itself as the current transfer and sends the block. */
    void start();

    /** The message for a block. */
    [[nodiscard]] static juce::MidiMessage blockMessage(int blockNumber, const juce::MemoryBlock& bytes, int flags,
                                                        int slot);

private:
    const juce::MemoryBlock blockBytes;
    const int blockNumber, blockFlags, slot;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PatternBlockWrite)
};

} // namespace Quorvel::ZEPH
