#pragma once

#include "UploadResult.h"

#include <optional>

namespace Quorvel::Products::ZEPH
{

/**
    Where the last upload stopped, kept in "LastUpload.state" in the settings folder so that a later run can go on
    from there: the preset and exchange, the presets stored, those still to store, the ports and the time. The file
    is written atomically and read like every file from outside: anything malformed, foreign or out of range is no
    record at all.
*/
struct UploadRecord
{
    /** The record's file name. */
    static constexpr const char* fileName = "LastUpload.state";

    /** The preset at which the upload stopped (1..100). */
    int failedPreset = 0;
    /** The exchange of that preset that was not confirmed, and for a pattern block the block (0..12, else -1). */
    UploadResult::Exchange failedExchange = UploadResult::Exchange::none;
    int failedBlock = -1;
    /** The presets confirmed before it, and those not yet stored (failedPreset first), in increasing order. */
    juce::Array<int> storedPresets, remainingPresets;
    juce::String inputPort, outputPort;
    juce::Time time;

    /** The record of a failed upload of chosen (all 100 when empty); nothing for a success. */
    [[nodiscard]] static std::optional<UploadRecord> fromResult(const UploadResult& result,
                                                                const juce::Array<int>& chosen,
                                                                const juce::String& inputPort,
                                                                const juce::String& outputPort);

    /** The record in file; nothing when the file is missing or is not a sound record. */
    [[nodiscard]] static std::optional<UploadRecord> load(const juce::File& file);

    /** Writes the record to file, replacing it in one step; false when it could not be written. */
    bool save(const juce::File& file) const;

    /** Forgets the record in file once an upload stored every preset it still lacked; true when it did. */
    static bool clearIfCovered(const juce::File& file, const juce::Array<int>& stored);

    /** The record's place for people: "Stopped at preset 41 of 100 (pattern block 5 was not confirmed)." */
    [[nodiscard]] juce::String describe() const;
};

} // namespace Quorvel::Products::ZEPH
