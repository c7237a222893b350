// The mirror's song, and its part of the saved state.

#include "../devicedata/SongRecord.h"
#include "../devicedata/ZEPHProcessorParameter.h"
#include "../protocol/AcknowledgedWrite.h"
#include "../protocol/StateRead.h"
#include "DeviceMirror.h"

namespace Quorvel::Products::ZEPH
{

void DeviceMirror::retrieveSongState(std::function<void()> whenEnded)
{
    using Quorvel::ZEPH::SongReader;
    hub.getExchangeDriver().submit<SongReader>(std::make_unique<SongReader>(),
                                               [this, then = std::move(whenEnded)](SongReader& read)
                                               {
                                                   // A failed read leaves the parameter and the song
                                                   // order as they were; whenEnded runs either way.
                                                   if (read.hasSucceeded())
                                                       applySongState(read.getData());
                                                   if (then)
                                                       then();
                                               });
}

void DeviceMirror::applySongState(const juce::MemoryBlock& record)
{
    if (record.isEmpty())
        return;

    // The empty test above is what makes reading byte 0 valid. A count of 64 becomes 64 / 127,
    // about 0.504.
    const int count = static_cast<juce::uint8>(record[0]);
    hub.applyDeviceValue("Song Length", static_cast<float>(count) / 127.0f);
    songOrder.set(Quorvel::ZEPH::SongRecord::orderFrom(record));
}

void DeviceMirror::sendSongState()
{
    const auto* length = hub.findParameter("Song Length");
    // The cast drops the fraction: a value of 0.5 gives 63.5 and so a count of 63. Without the
    // parameter the count is 0.
    const int count = length != nullptr ? static_cast<int>(127.0f * length->getValue()) : 0;
    const auto record = Quorvel::ZEPH::SongRecord::build(count, getSongOrder());
    hub.getExchangeDriver().submit(std::make_unique<Quorvel::ZEPH::SongWrite>(record));
}

//==============================================================================
void DeviceMirror::forgetRestoredPattern()
{
    // Name and blocks go under one lock, so getRestoredState cannot copy one without the other.
    const juce::ScopedLock sl(restoredLock);
    restoredState.patternName = {};
    restoredState.patternBlocks.clear();
}

void DeviceMirror::writeTo(Quorvel::ZEPH::InstanceState& state) const
{
    state.kitNumber = currentKit.load();
    state.patternNumber = currentPattern.load();
    {
        // The inner scope releases kitLock before patternLock is taken, so the two are not held
        // together. With no kit held, state.kitRecord stays as the caller passed it.
        const juce::SpinLock::ScopedLockType sl(kitLock);
        if (!heldKitRecord.isEmpty()) // JUCE copies an empty block with a null memcpy
            state.kitRecord = heldKitRecord;
    }
    const juce::ScopedLock sl(patternLock);
    state.patternBlocks = heldPatternBlocks;
}

void DeviceMirror::restoreFrom(const juce::ValueTree& tree)
{
    const juce::ScopedLock sl(restoredLock);
    restoredState.readFrom(tree);
}

Quorvel::ZEPH::InstanceState DeviceMirror::getRestoredState() const
{
    const juce::ScopedLock sl(restoredLock);
    // The copy is made before the lock is released, so the caller's state is unaffected by a later
    // restore.
    return restoredState;
}

} // namespace Quorvel::Products::ZEPH
