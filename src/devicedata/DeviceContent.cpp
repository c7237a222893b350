/*
 * Stores the latest kit and pattern data under separate locks, so a thread waits only for others
 * using the same part. Readers get copies made under the lock, and the two forget functions each
 * clear their own half of the restored state.
 */
#include "DeviceContent.h"

namespace Quorvel::ZEPH
{

void DeviceContent::keepKitRecord(const juce::MemoryBlock& record)
{
    const juce::SpinLock::ScopedLockType sl(kitLock);
    kitRecord = record;
}

void DeviceContent::keepPatternBlocks(const juce::Array<juce::MemoryBlock>& blocks, int trackMask)
{
    const juce::ScopedLock sl(patternLock);
    patternBlocks = blocks;
    // Still under the lock, so no copy of the model is taken with its tracks half read.
    patternModel.readTrackBlocks(patternBlocks, trackMask);
}

PatternModel DeviceContent::getPatternModel() const
{
    const juce::ScopedLock sl(patternLock);
    return patternModel;
}

void DeviceContent::writeTo(InstanceState& state) const
{
    {
        const juce::SpinLock::ScopedLockType sl(kitLock);
        if (!kitRecord.isEmpty()) // JUCE copies an empty block with a null memcpy
            state.kitRecord = kitRecord;
    }
    // kitLock is already released, so the two locks never nest; kit and pattern may date from
    // different moments.
    const juce::ScopedLock sl(patternLock);
    state.patternBlocks = patternBlocks;
}

void DeviceContent::restoreFrom(const juce::ValueTree& tree)
{
    const juce::ScopedLock sl(restoredLock);
    restored.readFrom(tree);
}

void DeviceContent::forgetRestoredKit()
{
    const juce::ScopedLock sl(restoredLock);
    restored.kitRecord.reset();
    restored.kitName = {};
}

void DeviceContent::forgetRestoredPattern()
{
    const juce::ScopedLock sl(restoredLock);
    restored.patternName = {};
    restored.patternBlocks.clear();
}

InstanceState DeviceContent::getRestoredState() const
{
    const juce::ScopedLock sl(restoredLock);
    return restored;
}

} // namespace Quorvel::ZEPH
