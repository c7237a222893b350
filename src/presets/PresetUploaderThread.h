#pragma once

#include "../devicelink/ZEPHDrum.h"
#include "UploadResult.h"

namespace Quorvel::Products::ZEPH
{

/**
    Restores the factory content: for n = 1..100 (or the chosen presets, in increasing order), pattern n into
    pattern slot n and kit n into kit slot n, one preset after the other, each exchange acknowledged by the device.
    The first exchange that is not ends the upload as failed, and the result says where; nothing is ever reported
    as stored that the device did not confirm.
*/
class ZEPHDrum::PresetUploaderThread final : public juce::Thread
{
public:
    /** The text shown when every preset was stored. */
    static constexpr const char* successText = "Upload process finished successfully.";
    /** The text shown when the upload failed. */
    static constexpr const char* failureText = "Upload process failed.\nCheck connection with ZEPH Drum and try again.";

    /** presets: the preset numbers to store, each into its own slot; all 100 when empty. */
    PresetUploaderThread(ZEPHDrum& processor, juce::Array<int> presets = {});
    ~PresetUploaderThread() override;

    /** Called on the upload thread with the progress at the start of each preset (0.01 .. 0.9999993 for all). */
    std::function<void(float)> progress;
    /** Called once on the upload thread at the end with how it ended. */
    std::function<void(const UploadResult&)> completion;
    /** How many times a preset whose exchange was not confirmed is stored again before the upload fails. */
    int retries = 0;
    /** Called on the upload thread before each retry: the failure, and the attempt that follows (1..retries). */
    std::function<void(const UploadResult&, int)> retrying;

    void run() override;

    /** The preset the upload is at (1..100), or 0 before the first. */
    [[nodiscard]] int getCurrentPreset() const noexcept { return currentPreset.load(); }

private:
    /** Stores preset n; the failure when an exchange was not confirmed. */
    UploadResult storePreset(int n);
    /** Stores preset n; a failure also says whether the driver had stopped taking messages. */
    UploadResult storePresetNoting(int n);
    /** Stores preset n, and again up to retries times after the link has gone quiet. */
    UploadResult storePresetWithRetries(int n);
    /** Waits until no late answer to a failed attempt can still be on its way; false when told to exit. */
    bool waitForQuietLink();
    /** Asks for the upload's modality until the device confirms it; false after the limit or when told to exit. */
    bool resynchronise();
    void finishUpload(const UploadResult& result);

    ZEPHDrum& processor;
    const juce::Array<int> presets;
    std::unique_ptr<PatternStoreThread> finishedStore; // upload thread
    std::atomic<int> currentPreset{0};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetUploaderThread)
};

} // namespace Quorvel::Products::ZEPH
