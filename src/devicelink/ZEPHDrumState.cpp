// The drum processor's song and its saved state.

#include "../devicedata/SongRecord.h"
#include "../devicedata/ZEPHProcessorParameter.h"
#include "../protocol/AcknowledgedWrite.h"
#include "../protocol/StateRead.h"
#include "../toolkit/SafeTreeReader.h"
#include "ZEPHDrum.h"

namespace Quorvel::Products::ZEPH
{
//==============================================================================
void ZEPHDrum::retrieveSongState(std::function<void()> whenEnded)
{
    using Quorvel::ZEPH::SongReader;
    // The continuation runs whether the read succeeded or failed. The chain of deferred reads
    // relies on this: it clears its running mark there, and a failed read that skipped it would
    // block the reads still waiting.
    getExchangeDriver().submit<SongReader>(std::make_unique<SongReader>(),
                                           [this, then = std::move(whenEnded)](SongReader& read)
                                           {
                                               if (read.hasSucceeded())
                                                   applySongState(read.getData());
                                               if (then)
                                                   then();
                                           });
}

void ZEPHDrum::applySongState(const juce::MemoryBlock& record)
{
    // The count is taken from byte 0, so an empty record has to be turned away first and changes
    // nothing.
    if (record.isEmpty())
        return;

    // The block hands out plain char; the cast keeps the byte from being read as a negative count.
    const int count = static_cast<juce::uint8>(record[0]);
    // Telling the listeners can lead to parameterChanged, which sends nothing while this is set.
    // Without it, the song just read would go straight back to the device.
    applyingDeviceState = true;
    if (auto* length = findParameter("Song Length"))
    {
        // Parameters hold 0 to 1, so a count of 16 is stored as 16 / 127, about 0.126.
        length->setValue(static_cast<float>(count) / 127.0f);
        length->sendValueChangedMessageToListeners(static_cast<float>(count) / 127.0f);
    }
    applyingDeviceState = false;

    songOrder.set(Quorvel::ZEPH::SongRecord::orderFrom(record));
}

// Length and order travel together in one record, so a change to either sends both. A missing
// length parameter counts as 0.
void ZEPHDrum::sendSongState()
{
    const auto* length = findParameter("Song Length");
    const int count = length != nullptr ? static_cast<int>(127.0f * length->getValue()) : 0;
    const auto record = Quorvel::ZEPH::SongRecord::build(count, getSongOrder());
    getExchangeDriver().submit(std::make_unique<Quorvel::ZEPH::SongWrite>(record));
}

//==============================================================================
void ZEPHDrum::patternChangedOnDevice()
{
    // The restored name and blocks describe the pattern from before the change, so they are
    // dropped together under the lock; the other restored fields stay.
    const juce::ScopedLock sl(restoredLock);
    restoredState.patternName = {};
    restoredState.patternBlocks.clear();
}

void ZEPHDrum::getStateInformation(juce::MemoryBlock& destination)
{
    Quorvel::ZEPH::InstanceState state;
    state.kitNumber = currentKit.load();
    state.patternNumber = currentPattern.load();
    {
        // Each lock covers only the copy of its own data and is released before the tree is built
        // and written.
        const juce::SpinLock::ScopedLockType sl(kitLock);
        if (!heldKitRecord.isEmpty()) // JUCE copies an empty block with a null memcpy
            state.kitRecord = heldKitRecord;
    }
    {
        const juce::ScopedLock sl(patternLock);
        state.patternBlocks = heldPatternBlocks;
    }
    // The four ids must exist as parameters: their results are used unchecked.
    state.stutterType = findParameter("Stutter Type")->getValue();
    state.stutterAmount = findParameter("Stutter Amount")->getValue();
    state.rollType = findParameter("Roll Type")->getValue();
    state.division = findParameter("Division")->getValue();

    juce::ValueTree tree("InstanceState");
    state.writeTo(tree);
    writeCommonSettings(tree);

    juce::MemoryOutputStream out(destination, false);
    tree.writeToStream(out);
}

void ZEPHDrum::setStateInformation(const void* data, int size)
{
    // Bytes that are not a well-formed tree give an invalid tree, in which every property counts as absent. A
    // host's state may carry values of other kinds; they are read past.
    const auto tree = size > 0 ? Brisk::SafeTreeReader::read(data, static_cast<size_t>(size)) : juce::ValueTree();
    if (tree.isValid())
        readCommonSettings(tree);

    // Taken only after the link settings are applied, so the window hook and the port lookups do
    // not run under this lock. An invalid tree is still passed to readFrom.
    const juce::ScopedLock sl(restoredLock);
    restoredState.readFrom(tree);
}

// Returns a copy, so the caller can read it without holding the lock while another thread replaces
// the original.
ZEPHDrum::RestoredState ZEPHDrum::getRestoredState() const
{
    const juce::ScopedLock sl(restoredLock);
    return restoredState;
}

} // namespace Quorvel::Products::ZEPH
