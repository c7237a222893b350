#pragma once

#include "../devicelink/ZEPHDrum.h"

namespace Quorvel::Products::ZEPH
{

/**
    Restores the factory content: for n = 1..100, pattern n into pattern slot n and kit n into kit slot n, one
    preset after the other, each exchange acknowledged by the device. The first exchange that is not ends the
    upload as failed; nothing is ever reported as stored that the device did not confirm.
*/
class ZEPHDrum::PresetUploaderThread final : public juce::Thread
{
public:
    /** Waits for the modality and the kit store. */
    static constexpr int exchangeTimeoutMs = 1000;
    /** Limit for one whole pattern store. */
    static constexpr int patternTimeoutMs = 5000;

    /** The text shown when every preset was stored. */
    static constexpr const char* successText = "Upload process finished successfully.";
    /** The text shown when the upload failed. */
    static constexpr const char* failureText = "Upload process failed.\nCheck connection with ZEPH Drum and try again.";

    explicit PresetUploaderThread(ZEPHDrum& processor);
    ~PresetUploaderThread() override;

    /** Called on the upload thread with the progress at the start of each preset (0.01 .. 0.9999993). */
    std::function<void(float)> progress;
    /** Called once on the upload thread at the end: true when all 100 presets were stored. */
    std::function<void(bool)> completion;

    void run() override;

    /** The preset the upload is at (1..100), or 0 before the first. */
    [[nodiscard]] int getCurrentPreset() const noexcept { return currentPreset.load(); }

private:
    bool storePreset(int n);
    void finishUpload(bool success);

    ZEPHDrum& processor;
    std::atomic<int> currentPreset{0};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetUploaderThread)
};

} // namespace Quorvel::Products::ZEPH
