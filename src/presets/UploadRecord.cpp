#include "UploadRecord.h"

#include "../toolkit/SafeTreeReader.h"
#include "FactoryCatalogue.h"

#include <algorithm>

namespace Quorvel::Products::ZEPH
{
namespace
{
const juce::Identifier recordType{"LastUpload"};

/** Preset numbers as text ("41 42 43"); a list read back must be 1..100, increasing, each once. */
juce::String toText(const juce::Array<int>& presets)
{
    juce::StringArray words;
    for (const int n : presets)
        words.add(juce::String(n));
    return words.joinIntoString(" ");
}

bool fromText(const juce::String& text, juce::Array<int>& presets)
{
    juce::StringArray words;
    words.addTokens(text, " ", {});
    words.removeEmptyStrings();
    if (words.size() > FactoryCatalogue::numPresets)
        return false;
    for (const auto& word : words)
    {
        if (!word.containsOnly("0123456789") || word.length() > 3)
            return false;
        const int n = word.getIntValue();
        if (n < 1 || n > FactoryCatalogue::numPresets || (!presets.isEmpty() && n <= presets.getLast()))
            return false;
        presets.add(n);
    }
    return true;
}

const std::pair<UploadResult::Exchange, const char*> exchangeNames[] = {
    {UploadResult::Exchange::modality, "modality"},
    {UploadResult::Exchange::patternBlock, "patternBlock"},
    {UploadResult::Exchange::kitWrite, "kitWrite"},
};
} // namespace

std::optional<UploadRecord> UploadRecord::fromResult(const UploadResult& result, const juce::Array<int>& chosen,
                                                     const juce::String& input, const juce::String& output)
{
    if (result.succeeded || result.failedPreset < 1)
        return std::nullopt;
    UploadRecord record;
    record.failedPreset = result.failedPreset;
    record.failedExchange = result.failedExchange;
    record.failedBlock = result.failedBlock;
    record.storedPresets = result.storedPresets;
    for (const int n : chosen.isEmpty() ? FactoryCatalogue::allPresets() : chosen)
        if (n >= result.failedPreset)
            record.remainingPresets.add(n);
    record.inputPort = input;
    record.outputPort = output;
    record.time = juce::Time::getCurrentTime();
    return record;
}

bool UploadRecord::save(const juce::File& file) const
{
    juce::ValueTree tree(recordType);
    tree.setProperty("FailedPreset", failedPreset, nullptr);
    for (const auto& [exchange, name] : exchangeNames)
        if (exchange == failedExchange)
            tree.setProperty("Exchange", name, nullptr);
    tree.setProperty("Block", failedBlock, nullptr);
    tree.setProperty("Stored", toText(storedPresets), nullptr);
    tree.setProperty("Remaining", toText(remainingPresets), nullptr);
    tree.setProperty("InputPort", inputPort, nullptr);
    tree.setProperty("OutputPort", outputPort, nullptr);
    tree.setProperty("Time", juce::String(time.toMilliseconds()), nullptr);

    juce::MemoryOutputStream out;
    tree.writeToStream(out);
    return file.replaceWithData(out.getData(), out.getDataSize());
}

std::optional<UploadRecord> UploadRecord::load(const juce::File& file)
{
    using Reader = Brisk::SafeTreeReader;
    const auto tree = Reader::readFile(file, Reader::Values::plain, 64 * 1024);
    if (!tree.isValid() || !tree.hasType(recordType))
        return std::nullopt;

    UploadRecord record;
    record.failedPreset = static_cast<int>(Reader::number(tree, "FailedPreset", 0, 1000, 0));
    record.failedBlock = static_cast<int>(Reader::number(tree, "Block", -1, 12, -1));
    // No exchange is written for an upload stopped by closing the program; one that is written must be known.
    if (tree.hasProperty("Exchange"))
    {
        const auto exchange = Reader::text(tree, "Exchange", {});
        for (const auto& [kind, name] : exchangeNames)
            if (exchange == name)
                record.failedExchange = kind;
        if (record.failedExchange == UploadResult::Exchange::none)
            return std::nullopt;
    }
    if (!fromText(Reader::text(tree, "Stored", {}), record.storedPresets) ||
        !fromText(Reader::text(tree, "Remaining", {}), record.remainingPresets))
        return std::nullopt;
    record.inputPort = Reader::text(tree, "InputPort", {}).substring(0, 256);
    record.outputPort = Reader::text(tree, "OutputPort", {}).substring(0, 256);
    record.time = juce::Time(Reader::text(tree, "Time", "0").getLargeIntValue());

    // A sound record stopped at a preset it still lacks, and stored nothing it still lacks.
    const bool sound = record.failedPreset >= 1 && record.failedPreset <= FactoryCatalogue::numPresets &&
                       record.remainingPresets.getFirst() == record.failedPreset &&
                       !std::any_of(record.storedPresets.begin(), record.storedPresets.end(),
                                    [&](int n) { return record.remainingPresets.contains(n); });
    if (!sound)
        return std::nullopt;
    return record;
}

bool UploadRecord::clearIfCovered(const juce::File& file, const juce::Array<int>& stored)
{
    const auto record = load(file);
    if (!record.has_value())
        return file.deleteFile();
    for (const int n : record->remainingPresets)
        if (!stored.contains(n))
            return false;
    return file.deleteFile();
}

juce::String UploadRecord::describe() const
{
    UploadResult result;
    result.failedExchange = failedExchange;
    result.failedBlock = failedBlock;
    const auto total = storedPresets.size() + remainingPresets.size();
    const auto place = "Stopped at preset " + juce::String(failedPreset) + " of " + juce::String(total);
    if (failedExchange == UploadResult::Exchange::none) // stopped by closing the program
        return place + ".";
    return place + " (" + result.describeExchange() + " was not confirmed).";
}

} // namespace Quorvel::Products::ZEPH
