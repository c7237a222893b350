#pragma once

#include "../devicedata/PatternModel.h"
#include "SysExReceiver.h"
#include "ZEPHAudioProcessor.h"

namespace Quorvel::Products::ZEPH
{

/**
    The drum machine's processor: the device link of its base plus the 66 kit and sequencer parameters, the
    reaction to the device's identity and notifications, and the mirror of the device's kit, pattern and song.
*/
class ZEPHDrum : public Quorvel::ZEPH::ZEPHAudioProcessor
{
public:
    /** Builds the parameters; the device poll starts with startDevicePoll(). */
    explicit ZEPHDrum(Platform::MidiPortBackend& backend);
    ~ZEPHDrum() override;

    juce::AudioProcessorEditor* createEditorComponent() override;
    void parameterChanged(const juce::String& parameterId, float normalisedValue) override;
    void controllerReceived(int controllerNumber, int value) override;
    [[nodiscard]] juce::File settingsFolder() override;
    void deviceIdentified(const juce::MemoryBlock& identity) override;
    void announceDeviceFound() override;

    class PatternStoreThread;
    class PresetUploaderThread;
    class PatternUpdater;

    /** Starts the factory upload; false if one is already running. progress and completion run on the upload
        thread. */
    bool startUpload(std::function<void(float)> progress, std::function<void(bool)> completion);
    /** True while an upload runs. */
    [[nodiscard]] bool isUploading() const;
    /** Called by the upload thread as it ends: its object is deleted on the message thread. */
    void uploadEnded();
    /** Blocks until a running upload has ended; called at shutdown once audio has stopped. */
    void waitForTransfersToEnd();
    /** Sends the kit selection (33 n); no answer is awaited. */
    void selectKit(int kitNumber);

    /** Reads the device's current kit and applies it. */
    void retrieveKitState();
    /** Reads the tracks in trackMask (bit k-1 = track block k) of the device's current pattern. */
    void retrievePatternState(int trackMask);
    /** Takes the accumulated track changes for the updater's read. */
    int takeChangedPatternParts() noexcept { return changedPatternParts.exchange(0); }
    /** Whether no track read is in flight. */
    [[nodiscard]] bool isPatternUpdaterReady() const noexcept { return patternUpdaterReady.load(); }
    void setPatternUpdaterReady(bool ready) noexcept { patternUpdaterReady = ready; }
    /** Reads the device's song and applies it. */
    virtual void retrieveSongState();
    /** Writes the song to the device. */
    virtual void sendSongState();

    /** Writes a 74-byte kit record into the kit parameters; other lengths change no parameter. */
    void applyKitRecord(const void* record, size_t size);
    /** Writes pattern blocks read from the device into the pattern model and the two pattern parameters. */
    void applyPatternBlocks(const juce::Array<juce::MemoryBlock>& blocks, int trackMask);
    /** A copy of the pattern model, taken under the pattern lock. */
    [[nodiscard]] Quorvel::ZEPH::PatternModel getPatternModel() const;

    [[nodiscard]] int getCurrentKit() const noexcept { return currentKit.load(); }
    [[nodiscard]] int getCurrentPattern() const noexcept { return currentPattern.load(); }
    [[nodiscard]] bool isSongMode() const noexcept { return songModeFlag.load(); }
    [[nodiscard]] int getChangedPatternParts() const noexcept { return changedPatternParts.load(); }
    /** True once the three notification listeners exist. */
    [[nodiscard]] bool hasNotificationListeners() const noexcept { return kitListener != nullptr; }

protected:
    /** Handlers of the three notifications (data = payload after the command byte). */
    void kitNotification(const juce::MemoryBlock& data);
    void patternNotification(const juce::MemoryBlock& data);
    void globalNotification(const juce::MemoryBlock& data);
    /** Called after a pattern or track change notice was accepted: forget the restored pattern. */
    virtual void patternChangedOnDevice() {}
    /** Track changes were reported: read them when the updater is free. */
    virtual void patternTracksChanged();

    std::atomic<int> currentKit{ 0 };
    std::atomic<int> currentPattern{ 0 };
    std::atomic<bool> songModeFlag{ false };
    std::atomic<int> changedPatternParts{ 0 };
    /** No track read is in flight. */
    std::atomic<bool> patternUpdaterReady{ true };

    mutable juce::CriticalSection patternLock;
    Quorvel::ZEPH::PatternModel patternModel;

private:
    void applyDeviceValue(const juce::String& parameterId, float normalised);

    std::unique_ptr<PresetUploaderThread> uploader;
    std::unique_ptr<PatternUpdater> patternUpdater;

    std::unique_ptr<Quorvel::ZEPH::SysExMessageListener> kitListener;
    std::unique_ptr<Quorvel::ZEPH::SysExMessageListener> patternListener;
    std::unique_ptr<Quorvel::ZEPH::SysExMessageListener> globalListener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZEPHDrum)
};

} // namespace Quorvel::Products::ZEPH
