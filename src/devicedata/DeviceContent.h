#pragma once

#include "InstanceState.h"
#include "PatternModel.h"

namespace Quorvel::ZEPH
{

/**
    What the device holds as the program last read it: the kit record and the pattern's blocks as the device sent
    them, the pattern model read from those blocks, and what a restored state held of them, less what the device
    has changed since. Any thread: each part has its own lock.
*/
class DeviceContent
{
public:
    DeviceContent() = default;

    /** Keeps a kit record as the device sent it. */
    void keepKitRecord(const juce::MemoryBlock& record);
    /** Keeps pattern blocks as the device sent them and reads the tracks in trackMask from them into the model. */
    void keepPatternBlocks(const juce::Array<juce::MemoryBlock>& blocks, int trackMask);
    /** A copy of the pattern model. */
    [[nodiscard]] PatternModel getPatternModel() const;
    /** Adds the kit record and pattern blocks held to state. */
    void writeTo(InstanceState& state) const;

    /** Takes what a restored state's tree held; an invalid tree holds nothing. */
    void restoreFrom(const juce::ValueTree& tree);
    /** The device's kit changed: the restored kit no longer holds. */
    void forgetRestoredKit();
    /** The device's pattern changed: the restored pattern no longer holds. */
    void forgetRestoredPattern();
    /** A copy of what the last restore held, less what the device has changed since. */
    [[nodiscard]] InstanceState getRestoredState() const;

private:
    mutable juce::SpinLock kitLock;
    juce::MemoryBlock kitRecord; // guarded by kitLock

    mutable juce::CriticalSection patternLock;
    juce::Array<juce::MemoryBlock> patternBlocks; // guarded by patternLock
    PatternModel patternModel;                    // guarded by patternLock

    mutable juce::CriticalSection restoredLock;
    InstanceState restored; // guarded by restoredLock

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DeviceContent)
};

} // namespace Quorvel::ZEPH
