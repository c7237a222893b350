#pragma once

#include "UploadResult.h"

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

namespace Quorvel::Products::ZEPH
{

/**
    The journal of the presets still to store, kept in "LastUpload.state" in the settings folder: an upload adds
    the presets it was asked for when it starts and takes each one out once the device has confirmed it, so that
    whatever ends the upload (a failure, Ctrl-C, a crash, a power cut) the record names every preset not yet
    confirmed. It also keeps the presets confirmed while it lasted and why the last upload stopped. Once nothing is
    left to store the file goes. It is read like every file from outside: anything malformed, foreign or out of
    range is no record at all.
*/
struct UploadRecord
{
    /** The record's file name. */
    static constexpr const char* fileName = "LastUpload.state";
    /** Beside it: locked while an upload runs, and let go by the system however the program ends. */
    static constexpr const char* lockFileName = "LastUpload.lock";

    /** The presets not yet confirmed, and those confirmed while the record lasted, each in increasing order. */
    juce::Array<int> remainingPresets, storedPresets;
    /** Where the last upload stopped (0 when unknown), the exchange and block, and how it ended: none while it
        runs, or when the program ended without a word. */
    int failedPreset = 0;
    UploadResult::Exchange failedExchange = UploadResult::Exchange::none;
    int failedBlock = -1;
    std::optional<UploadResult::Ending> ending;
    Quorvel::ZEPH::StopCause stopCause = Quorvel::ZEPH::StopCause::closing;
    juce::String inputPort, outputPort;
    juce::Time time;
    /** An upload left under way was told as cut off (once its program had gone): it is not told again. */
    bool cutOffTold = false;

    /** An upload of chosen (all 100 when empty) starts on these ports: its presets are to store again. */
    void begin(const juce::Array<int>& chosen, const juce::String& inputPort, const juce::String& outputPort);
    /** The device confirmed preset. */
    void confirm(int preset);
    /** The upload ended so. */
    void end(const UploadResult& result);
    /** The record says an upload is under way and that was not told as cut off yet. Whether its program still runs
        the lock on lockFileName tells. */
    [[nodiscard]] bool leftUnderWay() const noexcept { return !ending.has_value() && !cutOffTold; }
    /** Nothing is left to store: the record has nothing to say. */
    [[nodiscard]] bool isEmpty() const noexcept { return remainingPresets.isEmpty(); }

    /** Whether a resume on these ports may be on another drum machine than the record's: either port differs
        (letter case aside) from those the record names. A record that names none cannot tell. */
    [[nodiscard]] bool ranOnOtherPorts(const juce::String& input, const juce::String& output) const;
    /** What a resume on other ports says first: both ports of each. */
    [[nodiscard]] juce::String describeOtherPorts(const juce::String& input, const juce::String& output) const;

    /** The record in file; nothing when the file is missing or is not a sound record. */
    [[nodiscard]] static std::optional<UploadRecord> load(const juce::File& file);
    /** The record a tree holds (as read from its file, checked for shape); nothing unless it is a sound record. */
    [[nodiscard]] static std::optional<UploadRecord> fromTree(const juce::ValueTree& tree);
    /** A record is small: a file larger than this is not one. */
    static constexpr juce::int64 maximumFileBytes = 64 * 1024;
    /** Whether something is in file's place that is not a sound record (damaged, foreign, not a file at all): what
        the last upload left cannot be known. */
    [[nodiscard]] static bool isUnreadable(const juce::File& file);
    /** Said of an unreadable record, after which a restore from a chosen preset is the way on. */
    static constexpr const char* unreadableText = "The record of the last upload cannot be read.";

    /** What stands in the way of keeping an upload's record at file, in a sentence, before anything is written: a
        settings folder that cannot be written or something other than a file in the record's place (then the
        sentence ends "No record of this upload can be kept", for the caller to go on), or a damaged record that the
        upload will replace. Empty when nothing does. */
    [[nodiscard]] static juce::String keepingProblem(const juce::File& file);
    /** Whether keepingProblem() means that no record can be kept at all. */
    [[nodiscard]] static bool canBeKept(const juce::File& file);

    /** Writes the record through a temporary file that reaches the disk before it replaces file; an empty record
        deletes file. False when it could not be written. */
    bool save(const juce::File& file) const;

    /** Where the last upload stopped and why, then what is stored and what remains:
        "Stopped at preset 41: the ZEPH Drum did not confirm pattern block 5. Presets 1 to 40 are stored; 41 to 100
        remain." */
    [[nodiscard]] juce::String describe() const;
    /** Why it stopped, to follow "Stopped at preset 41": ": the ZEPH Drum refused the kit write.", " by Ctrl-C." */
    [[nodiscard]] juce::String describeStop() const;
    /** What is stored and what remains: "Presets 1 to 40 are stored; 41 to 100 remain." */
    [[nodiscard]] juce::String describeCount() const;
};

} // namespace Quorvel::Products::ZEPH
