/*
 * Moves preset numbers between the remaining and stored lists as an upload starts, advances and
 * ends, turns that state into a property tree and back, and words it for the owner. begin(),
 * confirm() and end() change memory only, so a change reaches the disk when the caller next calls
 * save(). load() hands the file's tree to fromTree(), which refuses lists that are out of order or
 * overlap, so the code that fills the lists has to keep them sorted and apart. The name tables
 * serve both writing and reading: a name altered there makes records already on disk unreadable or
 * changes what they mean.
 */
#include "UploadRecord.h"

#include "FactoryCatalogue.h"

#include <toolkit/BoundedFile.h>
#include <toolkit/PrintableText.h>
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

// Appends to presets as it reads, so the caller passes an empty list and discards it on false,
// when it may be half filled. Empty text is a valid empty list, as for an upload with nothing
// confirmed yet. "41 43 42" fails at 42, which is not above the 43 before it.
bool fromText(const juce::String& text, juce::Array<int>& presets)
{
    juce::StringArray words;
    words.addTokens(text, " ", {});
    // A doubled blank gives an empty word, which would read as 0 and refuse the whole list.
    words.removeEmptyStrings();
    if (words.size() > FactoryCatalogue::numPresets)
        return false;
    for (const auto& word : words)
    {
        // Digits only rules out signs, and three of them at most keep the conversion below from
        // overflowing.
        if (!word.containsOnly("0123456789") || word.length() > 3)
            return false;
        const int n = word.getIntValue();
        if (n < 1 || n > FactoryCatalogue::numPresets || (!presets.isEmpty() && n <= presets.getLast()))
            return false;
        presets.add(n);
    }
    return true;
}

/** The file names an exchange as an owner is told of it: a modality request, a pattern block or the kit write. A
    name read back is the first exchange that bears it. */
const std::pair<UploadResult::Exchange, const char*> exchangeNames[] = {
    {UploadResult::Exchange::openingModality, "modality"},  {UploadResult::Exchange::closingModality, "modality"},
    {UploadResult::Exchange::patternBlock, "patternBlock"}, {UploadResult::Exchange::kitWrite, "kitWrite"},
    {UploadResult::Exchange::kitModality, "kitWrite"},
};

/** How the record names an ending in its file; a stop is named by its cause. */
struct EndingName
{
    // None stands for an upload still under way.
    std::optional<UploadResult::Ending> ending;
    // Counts only in the rows for a stop; the others carry closing, the record's own default.
    Quorvel::ZEPH::StopCause stopCause;
    const char* name;
};

using Ending = UploadResult::Ending;
using Quorvel::ZEPH::StopCause;
// Each name stands once, so a name read back leads to a single row. The three rows for a stop
// differ only in their cause.
const EndingName endingNames[] = {
    {std::nullopt, StopCause::closing, "underWay"},
    {Ending::notConfirmed, StopCause::closing, "notConfirmed"},
    {Ending::refused, StopCause::closing, "refused"},
    {Ending::driverStalled, StopCause::closing, "driverStalled"},
    {Ending::silentAfterFailure, StopCause::closing, "silentAfterFailure"},
    {Ending::stopped, StopCause::ctrlC, "interrupted"},
    {Ending::stopped, StopCause::terminationSignal, "terminated"},
    {Ending::stopped, StopCause::closing, "windowClosed"},
    {Ending::portsGone, StopCause::closing, "portsGone"},
    {Ending::kitDiffers, StopCause::closing, "kitDiffers"},
    {Ending::kitUnchecked, StopCause::closing, "kitUnchecked"},
    {Ending::succeeded, StopCause::closing, "finished"},
};

// The cause is compared for a stop alone. begin() leaves the previous stopCause in place and end()
// copies the result's whatever the ending, so for other endings it may hold anything.
bool names(const EndingName& row, const std::optional<Ending>& ending, StopCause stopCause)
{
    return row.ending == ending && (ending != Ending::stopped || row.stopCause == stopCause);
}
} // namespace

// Adds to what earlier uploads left rather than replacing it. With 1 to 40 stored and 41 to 100
// remaining, choosing preset 5 leaves 5 and 41 to 100 remaining, and takes 5 out of the stored
// ones.
void UploadRecord::begin(const juce::Array<int>& chosen, const juce::String& input, const juce::String& output)
{
    for (const int n : chosen.isEmpty() ? FactoryCatalogue::allPresets() : chosen)
    {
        storedPresets.removeFirstMatchingValue(n);
        remainingPresets.addIfNotAlreadyThere(n);
    }
    remainingPresets.sort();
    // Without an ending the record reads as under way until end() sets one; if the program dies
    // before that, this is what the next run finds.
    ending.reset();
    failedPreset = 0;
    failedExchange = UploadResult::Exchange::none;
    failedBlock = -1;
    inputPort = input;
    outputPort = output;
    time = juce::Time::getCurrentTime();
    cutOffTold = false;
}

void UploadRecord::confirm(int preset)
{
    // Makes a second confirmation harmless: end() passes the result's whole stored list through
    // here, including presets already confirmed one by one.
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
    // Counted stored as they went, their kits then read back as others or not read back: they are to be stored
    // again.
    for (const auto& unproved : {result.kitsDiffering, result.kitsUnchecked})
        for (const int n : unproved)
            if (storedPresets.contains(n))
            {
                storedPresets.removeFirstMatchingValue(n);
                remainingPresets.addIfNotAlreadyThere(n);
            }
    // Presets put back were appended at the end. Unsorted, 41 put back after 42 would be saved as
    // "42 41", and fromText() would refuse the record.
    remainingPresets.sort();
    ending = result.ending;
    stopCause = result.stopCause;
    // A success clears the place of failure, so that describe() gives only the count if presets
    // from earlier uploads still remain.
    failedPreset = result.succeeded() ? 0 : result.failedPreset;
    failedExchange = result.succeeded() ? UploadResult::Exchange::none : result.failedExchange;
    failedBlock = result.succeeded() ? -1 : result.failedBlock;
    time = juce::Time::getCurrentTime();
}

bool UploadRecord::save(const juce::File& file) const
{
    if (isEmpty())
        return !file.exists() || file.deleteFile();

    juce::ValueTree tree(recordType);
    tree.setProperty("FailedPreset", failedPreset, nullptr);
    // No row bears the exchange none, so the property is then left out, and fromTree() takes its
    // absence for none.
    for (const auto& [exchange, name] : exchangeNames)
        if (exchange == failedExchange)
            tree.setProperty("Exchange", name, nullptr);
    tree.setProperty("Block", failedBlock, nullptr);
    for (const auto& row : endingNames)
        if (names(row, ending, stopCause))
            tree.setProperty("Cause", row.name, nullptr);
    tree.setProperty("Stored", toText(storedPresets), nullptr);
    tree.setProperty("Remaining", toText(remainingPresets), nullptr);
    tree.setProperty("InputPort", inputPort, nullptr);
    tree.setProperty("OutputPort", outputPort, nullptr);
    tree.setProperty("Time", juce::String(time.toMilliseconds()), nullptr);
    if (cutOffTold)
        tree.setProperty("CutOffTold", true, nullptr);

    // A power cut must find the old record or the new one, never a torn one.
    return Brisk::writeTreeFile(tree, file);
}

// load() gives nothing for a missing file as well as for a bad one, so presence is asked first to
// tell the two apart.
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
    // The range is wider than the presets there are; the check for a sound record below refuses a
    // number above numPresets.
    record.failedPreset = static_cast<int>(Reader::number(tree, "FailedPreset", 0, 1000, 0));
    record.failedBlock = static_cast<int>(Reader::number(tree, "Block", -1, 12, -1));
    if (tree.hasProperty("Exchange"))
    {
        const auto exchange = Reader::text(tree, "Exchange", {});
        // Two exchanges can share a name, and the test for none keeps the first. A closingModality
        // saved as "modality" comes back as openingModality, which describeExchange() words the
        // same.
        for (const auto& [kind, name] : exchangeNames)
            if (exchange == name && record.failedExchange == UploadResult::Exchange::none)
                record.failedExchange = kind;
        // An unknown name refuses the record; let through, it would look like a record without an
        // exchange, which the fallback below takes for a stop.
        if (record.failedExchange == UploadResult::Exchange::none)
            return std::nullopt;
    }
    // Records from before the cause was kept: an exchange means it was not confirmed, none that the window closed.
    record.ending = record.failedExchange == UploadResult::Exchange::none ? Ending::stopped : Ending::notConfirmed;
    if (tree.hasProperty("Cause"))
    {
        const auto text = Reader::text(tree, "Cause", {});
        const auto* row = std::find_if(std::begin(endingNames), std::end(endingNames),
                                       [&](const EndingName& r) { return text == r.name; });
        if (row == std::end(endingNames))
            return std::nullopt;
        // Replaces the fallback above. For "underWay" it empties the ending, which is what
        // leftUnderWay() looks for.
        record.ending = row->ending;
        record.stopCause = row->stopCause;
    }
    if (!fromText(Reader::text(tree, "Stored", {}), record.storedPresets) ||
        !fromText(Reader::text(tree, "Remaining", {}), record.remainingPresets))
        return std::nullopt;
    record.inputPort = Reader::text(tree, "InputPort", {}).substring(0, 256);
    record.outputPort = Reader::text(tree, "OutputPort", {}).substring(0, 256);
    record.time = juce::Time(Reader::text(tree, "Time", "0").getLargeIntValue());
    record.cutOffTold = Reader::number(tree, "CutOffTold", 0, 1, 0) > 0.5;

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

// Builds a result from the record's fields only to borrow its wording. Each text brings its own
// leading colon or space, since describe() sets it directly after the preset number. Block 5 of
// the pattern store, not confirmed, gives ": the ZEPH Drum did not confirm pattern block 5."
juce::String UploadRecord::describeStop() const
{
    auto result =
        UploadResult::failure(failedPreset, failedExchange, failedBlock, ending.value_or(Ending::notConfirmed));
    const auto exchange = result.describeExchange();
    switch (result.ending)
    {
    case Ending::silentAfterFailure:
    case Ending::notConfirmed:
    case Ending::refused:
    case Ending::driverStalled:
    case Ending::portsGone:
        return ": " + result.describeEnding(exchange);
    case Ending::stopped:
        return " " + UploadResult::describeStop(stopCause) + ".";
    case Ending::kitDiffers:
        return ": its kit read back from the ZEPH Drum was not the one written.";
    case Ending::kitUnchecked:
        return ": its kit could not be read back from the ZEPH Drum.";
    case Ending::succeeded:
        break;
    }
    return ".";
}

// The remaining part is worded first because it closes both forms of the sentence; it brings its
// own full stop and starts in lower case to follow the semicolon.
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
    // Stays empty when the record names no preset or the named one is no longer remaining, so that
    // a preset stored since is not reported as the stopping place.
    juce::String stop;
    if (!ending.has_value())
        stop = "The upload was cut short before it could say where. ";
    else if (failedPreset > 0 && remainingPresets.contains(failedPreset))
        stop = "Stopped at preset " + juce::String(failedPreset) + describeStop() + " ";
    return stop + describeCount();
}

bool UploadRecord::canBeKept(const juce::File& file)
{
    const auto folder = file.getParentDirectory();
    // An empty folder in the record's place is replaced by the first save; anything else there stays.
    const bool blocked = (file.isDirectory() && file.getNumberOfChildFiles(juce::File::findFilesAndDirectories) > 0) ||
                         (!file.isDirectory() && Brisk::BoundedFile::holdsOtherThanAFile(file));
    // Asking has a side effect: the settings folder is created if it is missing, though not when
    // the record's place is blocked.
    return !blocked && folder.createDirectory().wasOk() && folder.hasWriteAccess();
}

juce::String UploadRecord::keepingProblem(const juce::File& file)
{
    const auto folder = file.getParentDirectory();
    // The folder is tested before canBeKept(), which also fails for a bad folder; past this point
    // its refusal means that the record's place is taken.
    if (!(folder.createDirectory().wasOk() && folder.hasWriteAccess()))
        return "The settings folder " + folder.getFullPathName() +
               " cannot be written. No record of this upload can be kept";
    if (!canBeKept(file))
        return "Something other than a file is where the upload record belongs (" + file.getFullPathName() +
               "). No record of this upload can be kept";
    if (isUnreadable(file))
        return "The record of the last upload (" + file.getFullPathName() +
               ") cannot be read; this upload replaces it.";
    return {};
}

bool UploadRecord::ranOnOtherPorts(const juce::String& input, const juce::String& output) const
{
    // Only a record with both names empty is excused; with one of them missing, the empty name is
    // compared and counts as different.
    if (inputPort.isEmpty() && outputPort.isEmpty())
        return false;
    return !inputPort.equalsIgnoreCase(input) || !outputPort.equalsIgnoreCase(output);
}

// Meant for when ranOnOtherPorts() is true, as the wording takes the ports to differ. All four
// names pass through printable() before they are shown.
juce::String UploadRecord::describeOtherPorts(const juce::String& input, const juce::String& output) const
{
    using Brisk::printable;
    return "The last upload ran on \"" + printable(inputPort) + "\" and \"" + printable(outputPort) +
           "\"; this ZEPH Drum is on \"" + printable(input) + "\" and \"" + printable(output) +
           "\", and may be another one.";
}

} // namespace Quorvel::Products::ZEPH
