// The drum processor's song and its saved state.

#include "../devicedata/PatternPreset.h"
#include "../devicedata/ZEPHProcessorParameter.h"
#include "../protocol/SongStateRetriver.h"
#include "../toolkit/SafeTreeReader.h"
#include "ZEPHDrum.h"

namespace Quorvel::Products::ZEPH
{
namespace
{
constexpr int songPositions = 64;
} // namespace

//==============================================================================
void ZEPHDrum::retrieveSongState()
{
    auto* read = new Quorvel::ZEPH::SongStateRetriver(*this);
    read->callback = [this](const juce::MemoryBlock& record)
    {
        applySongState(record);
    };
    read->start();
}

void ZEPHDrum::applySongState(const juce::MemoryBlock& record)
{
    if (record.isEmpty())
        return;

    const auto* bytes = static_cast<const juce::uint8*>(record.getData());
    const int size = static_cast<int>(record.getSize());
    const int count = bytes[0];

    applyingDeviceState = true;
    if (auto* length = findParameter("Song Length"))
    {
        length->setValue(static_cast<float>(count) / 127.0f);
        length->sendValueChangedMessageToListeners(static_cast<float>(count) / 127.0f);
    }
    applyingDeviceState = false;

    // Positions beyond the 64 the order holds, and bytes beyond the record's end, are never touched.
    const int maskBytes = (count + 6) / 7;
    juce::Array<int> order;
    order.insertMultiple(0, -1, songPositions);
    for (int i = 0; i < juce::jmin(count, songPositions); ++i)
    {
        const int maskIndex = 1 + i / 7, valueIndex = 1 + maskBytes + i;
        if (maskIndex >= size || valueIndex >= size)
            break;
        if ((bytes[maskIndex] >> (i % 7)) & 1)
            order.set(i, static_cast<int>(static_cast<juce::int8>(bytes[valueIndex])));
    }

    const juce::SpinLock::ScopedLockType sl(songLock);
    songOrder = order;
}

void ZEPHDrum::sendSongState()
{
    const auto* length = findParameter("Song Length");
    const int count = length != nullptr ? static_cast<int>(127.0f * length->getValue()) : 0;
    const auto order = getSongOrder();

    juce::MemoryBlock record;
    auto append = [&record](int value)
    {
        const auto byte = static_cast<juce::uint8>(value & 0xFF);
        record.append(&byte, 1);
    };

    append(count);
    for (int group = 0; group < (count + 6) / 7; ++group)
    {
        int mask = 0;
        for (int bit = 0; bit < 7; ++bit)
        {
            const int position = group * 7 + bit;
            if (position < count && (position >= songPositions || order[position] >= 0))
                mask |= 1 << bit;
        }
        append(mask);
    }
    for (int position = 0; position < count; ++position)
        append(position < songPositions && order[position] >= 0 ? order[position] : 0);

    (new Quorvel::ZEPH::StateSetter(*this, record, Quorvel::ZEPH::sysExBytes({0x04, 0x00})))->start();
}

juce::Array<int> ZEPHDrum::getSongOrder() const
{
    const juce::SpinLock::ScopedLockType sl(songLock);
    return songOrder;
}

void ZEPHDrum::setSongOrder(const juce::Array<int>& order)
{
    juce::Array<int> fitted;
    for (int i = 0; i < songPositions; ++i)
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
    const auto tree = size > 0 ? Brisk::SafeTreeReader::read(data, static_cast<size_t>(size)) : juce::ValueTree();
    if (tree.isValid())
        readCommonSettings(tree);

    auto number = [&tree](const char* property) -> double
    {
        const auto& value = tree[property];
        if (!(value.isInt() || value.isInt64() || value.isDouble() || value.isBool()))
            return -1.0;
        const auto x = static_cast<double>(value);
        return std::isfinite(x) ? juce::jlimit(-1.0e9, 1.0e9, x) : -1.0; // absurd values must still convert safely
    };
    auto block = [&tree](const juce::String& property, juce::MemoryBlock& target)
    {
        juce::MemoryBlock decoded;
        if (tree.hasProperty(property) &&
            Quorvel::ZEPH::PatternPreset::decodeBlockText(tree[property].toString(), decoded))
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
    if (tree.hasProperty("KitName"))
        restored.kitName = tree["KitName"].toString();
    if (tree.hasProperty("PatternName"))
        restored.patternName = tree["PatternName"].toString();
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
