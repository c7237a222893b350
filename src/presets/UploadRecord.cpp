#include "UploadRecord.h"

#include "FactoryCatalogue.h"

#include <toolkit/BoundedFile.h>
#include <toolkit/SafeTreeReader.h>
#include <toolkit/TreeFile.h>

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

const std::pair<UploadRecord::Cause, const char*> causeNames[] = {
    {UploadRecord::Cause::underWay, "underWay"},
    {UploadRecord::Cause::notConfirmed, "notConfirmed"},
    {UploadRecord::Cause::refused, "refused"},
    {UploadRecord::Cause::driverStalled, "driverStalled"},
    {UploadRecord::Cause::silentAfterFailure, "silentAfterFailure"},
    {UploadRecord::Cause::interrupted, "interrupted"},
    {UploadRecord::Cause::terminated, "terminated"},
    {UploadRecord::Cause::windowClosed, "windowClosed"},
    {UploadRecord::Cause::portsGone, "portsGone"},
    {UploadRecord::Cause::finished, "finished"},
};

UploadRecord::Cause causeOf(const UploadResult& result)
{
    using Cause = UploadRecord::Cause;
    if (result.succeeded)
        return Cause::finished;
    if (result.stoppedByClosing)
    {
        switch (result.stopCause)
        {
        case Quorvel::ZEPH::StopCause::ctrlC:
            return Cause::interrupted;
        case Quorvel::ZEPH::StopCause::terminationSignal:
            return Cause::terminated;
        case Quorvel::ZEPH::StopCause::closing:
            break;
        }
        return Cause::windowClosed;
    }
    if (result.portsGone)
        return Cause::portsGone;
    if (result.driverStalled)
        return Cause::driverStalled;
    if (result.refused)
        return Cause::refused;
    return result.retryGivenUp ? Cause::silentAfterFailure : Cause::notConfirmed;
}
} // namespace

void UploadRecord::begin(const juce::Array<int>& chosen, const juce::String& input, const juce::String& output)
{
    for (const int n : chosen.isEmpty() ? FactoryCatalogue::allPresets() : chosen)
    {
        storedPresets.removeFirstMatchingValue(n);
        remainingPresets.addIfNotAlreadyThere(n);
    }
    remainingPresets.sort();
    cause = Cause::underWay;
    failedPreset = 0;
    failedExchange = UploadResult::Exchange::none;
    failedBlock = -1;
    inputPort = input;
    outputPort = output;
    time = juce::Time::getCurrentTime();
}

void UploadRecord::confirm(int preset)
{
    if (!remainingPresets.contains(preset))
        return;
    remainingPresets.removeFirstMatchingValue(preset);
    storedPresets.addIfNotAlreadyThere(preset);
    storedPresets.sort();
}

void UploadRecord::end(const UploadResult& result)
{
    for (const int n : result.storedPresets)
        confirm(n);
    cause = causeOf(result);
    failedPreset = result.succeeded ? 0 : result.failedPreset;
    failedExchange = result.succeeded ? UploadResult::Exchange::none : result.failedExchange;
    failedBlock = result.succeeded ? -1 : result.failedBlock;
    time = juce::Time::getCurrentTime();
}

bool UploadRecord::save(const juce::File& file) const
{
    if (isEmpty())
        return !file.exists() || file.deleteFile();

    juce::ValueTree tree(recordType);
    tree.setProperty("FailedPreset", failedPreset, nullptr);
    for (const auto& [exchange, name] : exchangeNames)
        if (exchange == failedExchange)
            tree.setProperty("Exchange", name, nullptr);
    tree.setProperty("Block", failedBlock, nullptr);
    for (const auto& [kind, name] : causeNames)
        if (kind == cause)
            tree.setProperty("Cause", name, nullptr);
    tree.setProperty("Stored", toText(storedPresets), nullptr);
    tree.setProperty("Remaining", toText(remainingPresets), nullptr);
    tree.setProperty("InputPort", inputPort, nullptr);
    tree.setProperty("OutputPort", outputPort, nullptr);
    tree.setProperty("Time", juce::String(time.toMilliseconds()), nullptr);

    // A power cut must find the old record or the new one, never a torn one.
    return Brisk::writeTreeFile(tree, file);
}

bool UploadRecord::isUnreadable(const juce::File& file)
{
    return (file.exists() || Brisk::BoundedFile::holdsOtherThanAFile(file)) && !load(file).has_value();
}

std::optional<UploadRecord> UploadRecord::load(const juce::File& file)
{
    using Reader = Brisk::SafeTreeReader;
    return fromTree(Reader::readFile(file, Reader::Values::plain, maximumFileBytes));
}

std::optional<UploadRecord> UploadRecord::fromTree(const juce::ValueTree& tree)
{
    using Reader = Brisk::SafeTreeReader;
    if (!tree.isValid() || !tree.hasType(recordType))
        return std::nullopt;

    UploadRecord record;
    record.failedPreset = static_cast<int>(Reader::number(tree, "FailedPreset", 0, 1000, 0));
    record.failedBlock = static_cast<int>(Reader::number(tree, "Block", -1, 12, -1));
    if (tree.hasProperty("Exchange"))
    {
        const auto exchange = Reader::text(tree, "Exchange", {});
        for (const auto& [kind, name] : exchangeNames)
            if (exchange == name)
                record.failedExchange = kind;
        if (record.failedExchange == UploadResult::Exchange::none)
            return std::nullopt;
    }
    // Records from before the cause was kept: an exchange means it was not confirmed, none that the window closed.
    record.cause = record.failedExchange == UploadResult::Exchange::none ? Cause::windowClosed : Cause::notConfirmed;
    if (tree.hasProperty("Cause"))
    {
        const auto text = Reader::text(tree, "Cause", {});
        bool known = false;
        for (const auto& [kind, name] : causeNames)
            if (text == name)
            {
                record.cause = kind;
                known = true;
            }
        if (!known)
            return std::nullopt;
    }
    if (!fromText(Reader::text(tree, "Stored", {}), record.storedPresets) ||
        !fromText(Reader::text(tree, "Remaining", {}), record.remainingPresets))
        return std::nullopt;
    record.inputPort = Reader::text(tree, "InputPort", {}).substring(0, 256);
    record.outputPort = Reader::text(tree, "OutputPort", {}).substring(0, 256);
    record.time = juce::Time(Reader::text(tree, "Time", "0").getLargeIntValue());

    // A sound record has something left, stopped (if it says where) at a preset it names, and never counts a
    // preset both stored and remaining.
    const bool sound = !record.remainingPresets.isEmpty() && record.failedPreset >= 0 &&
                       record.failedPreset <= FactoryCatalogue::numPresets &&
                       !std::any_of(record.storedPresets.begin(), record.storedPresets.end(),
                                    [&](int n) { return record.remainingPresets.contains(n); });
    if (!sound)
        return std::nullopt;
    return record;
}

juce::String UploadRecord::describeStop() const
{
    UploadResult result;
    result.failedExchange = failedExchange;
    result.failedBlock = failedBlock;
    const auto exchange = result.describeExchange();
    switch (cause)
    {
    case Cause::notConfirmed:
        return ": the ZEPH Drum did not confirm " + exchange + ".";
    case Cause::refused:
        return ": the ZEPH Drum refused " + exchange + ".";
    case Cause::driverStalled:
        return juce::String(": ") + UploadResult::stuckDriverCause;
    case Cause::silentAfterFailure:
        return ": the ZEPH Drum did not confirm " + exchange + " and did not answer again.";
    case Cause::interrupted:
        return " " + UploadResult::describeStop(Quorvel::ZEPH::StopCause::ctrlC) + ".";
    case Cause::terminated:
        return " " + UploadResult::describeStop(Quorvel::ZEPH::StopCause::terminationSignal) + ".";
    case Cause::windowClosed:
        return " " + UploadResult::describeStop(Quorvel::ZEPH::StopCause::closing) + ".";
    case Cause::portsGone:
        result.portsGone = true;
        return ": " + result.describeCause();
    case Cause::underWay:
    case Cause::finished:
        break;
    }
    return ".";
}

juce::String UploadRecord::describeCount() const
{
    const auto remaining = FactoryCatalogue::describe(remainingPresets);
    const auto remain = remainingPresets.size() == 1 ? "preset " + remaining + " remains." : remaining + " remain.";
    if (storedPresets.isEmpty())
        return "No preset is stored yet; " + remain;
    const auto stored = FactoryCatalogue::describe(storedPresets);
    return (storedPresets.size() == 1 ? "Preset " + stored + " is stored; " : "Presets " + stored + " are stored; ") +
           remain;
}

juce::String UploadRecord::describe() const
{
    juce::String stop;
    if (cause == Cause::underWay)
        stop = "The upload was cut short before it could say where. ";
    else if (failedPreset > 0 && remainingPresets.contains(failedPreset))
        stop = "Stopped at preset " + juce::String(failedPreset) + describeStop() + " ";
    return stop + describeCount();
}

} // namespace Quorvel::Products::ZEPH
