// The drum processor's song and its saved state.

#include "../devicedata/PatternPreset.h"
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
    if (record.isEmpty())
        return;

    const int count = static_cast<juce::uint8>(record[0]);
    applyingDeviceState = true;
    if (auto* length = findParameter("Song Length"))
    {
        length->setValue(static_cast<float>(count) / 127.0f);
        length->sendValueChangedMessageToListeners(static_cast<float>(count) / 127.0f);
    }
    applyingDeviceState = false;

    const auto order = Quorvel::ZEPH::SongRecord::orderFrom(record);
    const juce::SpinLock::ScopedLockType sl(songLock);
    songOrder = order;
}

void ZEPHDrum::sendSongState()
{
    const auto* length = findParameter("Song Length");
    const int count = length != nullptr ? static_cast<int>(127.0f * length->getValue()) : 0;
    const auto record = Quorvel::ZEPH::SongRecord::build(count, getSongOrder());
    getExchangeDriver().submit(std::make_unique<Quorvel::ZEPH::SongWrite>(record));
}

juce::Array<int> ZEPHDrum::getSongOrder() const
{
    const juce::SpinLock::ScopedLockType sl(songLock);
    return songOrder;
}

void ZEPHDrum::setSongOrder(const juce::Array<int>& order)
{
    juce::Array<int> fitted;
    for (int i = 0; i < Quorvel::ZEPH::SongRecord::positions; ++i)
        fitted.add(i < order.size() ? order[i] : -1);
    const juce::SpinLock::ScopedLockType sl(songLock);
    songOrder = fitted;
}

//==============================================================================
void ZEPHDrum::patternChangedOnDevice()
{
    const juce::ScopedLock sl(restoredLock);
    restoredState.patternName = {};
    restoredState.patternBlocks.clear();
}

void ZEPHDrum::getStateInformation(juce::MemoryBlock& destination)
{
    juce::ValueTree tree("InstanceState");
    tree.setProperty("KitNumber", currentKit.load(), nullptr);
    tree.setProperty("PatternNumber", currentPattern.load(), nullptr);
    {
        const juce::SpinLock::ScopedLockType sl(kitLock);
        if (!heldKitRecord.isEmpty())
            tree.setProperty("KitState", heldKitRecord.toBase64Encoding(), nullptr);
    }
    {
        const juce::ScopedLock sl(patternLock);
        for (int i = 0; i < heldPatternBlocks.size(); ++i)
            tree.setProperty("Pattern" + juce::String(i), heldPatternBlocks.getReference(i).toBase64Encoding(),
                             nullptr);
    }
    for (const auto& [property, parameterId] : {std::pair<const char*, const char*>{"StutterType", "Stutter Type"},
                                                {"StutterAmount", "Stutter Amount"},
                                                {"RollType", "Roll Type"},
                                                {"Division", "Division"}})
        tree.setProperty(property, static_cast<double>(findParameter(parameterId)->getValue()), nullptr);

    writeCommonSettings(tree);

    juce::MemoryOutputStream out(destination, false);
    tree.writeToStream(out);
}

void ZEPHDrum::setStateInformation(const void* data, int size)
{
    // Bytes that are not a well-formed tree give an invalid tree, in which every property counts as absent.
    using Reader = Brisk::SafeTreeReader;
    // A host's state may carry values of other kinds; they are read past, and each property is taken only in its
    // own kind below.
    const auto tree = size > 0 ? Reader::read(data, static_cast<size_t>(size)) : juce::ValueTree();
    if (tree.isValid())
        readCommonSettings(tree);

    auto number = [&tree](const char* property) -> double
    {
        return Reader::number(tree, property, -1.0e9, 1.0e9, -1.0);
    }; // absurd values must still convert safely
    auto block = [&tree](const juce::String& property, juce::MemoryBlock& target)
    {
        juce::MemoryBlock decoded;
        if (tree.hasProperty(property) &&
            Quorvel::ZEPH::PatternPreset::decodeBlockText(Reader::text(tree, property, {}), decoded))
            target = std::move(decoded);
    };

    const juce::ScopedLock sl(restoredLock);
    auto& restored = restoredState;
    block("KitState", restored.kitRecord);
    restored.patternBlocks.resize(13);
    for (int i = 0; i < 13; ++i)
        block("Pattern" + juce::String(i), restored.patternBlocks.getReference(i));
    restored.kitNumber = tree.hasProperty("KitNumber") ? static_cast<int>(number("KitNumber")) : -1;
    restored.patternNumber = tree.hasProperty("PatternNumber") ? static_cast<int>(number("PatternNumber")) : -1;
    restored.kitName = Reader::text(tree, "KitName", restored.kitName);
    restored.patternName = Reader::text(tree, "PatternName", restored.patternName);
    restored.stutterType = static_cast<float>(number("StutterType"));
    restored.stutterAmount = static_cast<float>(number("StutterAmount"));
    restored.rollType = static_cast<float>(number("RollType"));
    restored.division = static_cast<float>(number("Division"));
}

ZEPHDrum::RestoredState ZEPHDrum::getRestoredState() const
{
    const juce::ScopedLock sl(restoredLock);
    return restoredState;
}

} // namespace Quorvel::Products::ZEPH
