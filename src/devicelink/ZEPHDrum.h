#pragma once

#include "../devicedata/InstanceState.h"
#include "../devicedata/PatternModel.h"
#include "../devicedata/SongOrder.h"
#include "../presets/UploadResult.h"
#include "ZEPHAudioProcessor.h"

namespace Quorvel::Products::ZEPH
{

class PatternUpdater;

/**
    The drum machine's processor: the device link of its base plus the 66 kit and sequencer parameters, the
    reaction to the device's identity and notifications, and the mirror of the device's kit, pattern and song.
*/
class ZEPHDrum : public Quorvel::ZEPH::ZEPHAudioProcessor
{
public:
    /** Builds the parameters; the device poll starts with startDevicePoll(). */
    explicit ZEPHDrum(Platform::MidiPortBackend& portBackend);
    ~ZEPHDrum() override;

    juce::AudioProcessorEditor* createEditorComponent() override;
    void parameterChanged(const juce::String& parameterId, float normalisedValue) override;
    void controllerReceived(int controllerNumber, int value) override;
    [[nodiscard]] juce::File settingsFolder() override;
    /** The folder of Settings.xml, the log and the upload record, created when missing. */
    [[nodiscard]] static juce::File defaultSettingsFolder();
    void deviceIdentified(const juce::MemoryBlock& identity) override;
    void deviceNotified(const juce::MemoryBlock& payload) override;
    void announceDeviceFound() override;
    /** Logs the first failed opening of each port. */
    void portUnavailable(const juce::String& portName) override;
    void portFreeAgain(const juce::String& portName) override;
    void outputStuck(const juce::String& portName) override;

    /** Starts the factory upload of presets (all 100 when empty); false if one is already running. It waits for
        any exchange under way. progress (as each preset is confirmed stored) and completion run on the exchange
        driver's thread. A preset that is not confirmed is stored again up to retries times, after retrying has
        been told. */
    bool startUpload(std::function<void(float)> progress, std::function<void(const UploadResult&)> completion,
                     juce::Array<int> presets = {}, int retries = 0,
                     std::function<void(const UploadResult&, int)> retrying = {});
    /** True while an upload runs; any thread. */
    [[nodiscard]] bool isUploading() const noexcept { return uploadInProgress.load(); }
    [[nodiscard]] bool isTransferRunning() const override { return isUploading() || isBusy(); }
    /** Called by the upload as it ends, on the driver's thread: the upload counts as ended on the message thread. */
    void uploadEnded();
    /** Tells a running upload that the program is closing (or, when interrupted, that Ctrl-C or a termination
        signal came): it stops at the exchange under way and counts as stopped, not failed. Any thread. */
    void stopUploadForClosing(bool interrupted = false);
    /** Stops a running upload and blocks until it has ended; called at shutdown once audio has stopped. */
    void waitForTransfersToEnd();
    /** Sends the kit selection (33 n); no answer is awaited. */
    void selectKit(int kitNumber);

    /** Reads the device's current kit and applies it; whenEnded runs once the read has ended, however it ended. */
    void retrieveKitState(std::function<void()> whenEnded = {});
    /** Reads the tracks in trackMask (bit k-1 = track block k) of the device's current pattern. While another
        pattern read runs, the tracks are left to the updater instead and whenEnded runs at once. */
    void retrievePatternState(int trackMask, std::function<void()> whenEnded = {});
    /** Takes the accumulated track changes for the updater's read. */
    int takeChangedTracks() noexcept { return changedTracks.exchange(0); }
    /** Whether no pattern read is in flight. */
    [[nodiscard]] bool isPatternUpdaterReady() const noexcept { return patternUpdaterReady.load(); }
    /** Reads the device's song and applies it; whenEnded runs once the read has ended. */
    void retrieveSongState(std::function<void()> whenEnded = {});
    /** Writes the song (count, presence masks, pattern numbers) to the device's edit buffer. */
    void sendSongState();
    /** Applies a song record from the device: "Song Length" and the song order. */
    void applySongState(const juce::MemoryBlock& record);
    /** The song order: 64 positions, -1 where empty. */
    [[nodiscard]] juce::Array<int> getSongOrder() const { return songOrder.get(); }
    /** Replaces the song order (extra positions are dropped, missing ones empty). */
    void setSongOrder(const juce::Array<int>& order) { songOrder.set(order); }

    /** What a restored state held; -1 (or empty) where the state did not carry a value. */
    using RestoredState = Quorvel::ZEPH::InstanceState;

    void getStateInformation(juce::MemoryBlock& destination) override;
    void setStateInformation(const void* data, int size) override;
    /** A copy of what the last restore held. */
    [[nodiscard]] RestoredState getRestoredState() const;

    /** Writes a 74-byte kit record into the kit parameters; other lengths change no parameter. */
    void applyKitRecord(const void* record, size_t size);
    /** Writes pattern blocks read from the device into the pattern model and the two pattern parameters. */
    void applyPatternBlocks(const juce::Array<juce::MemoryBlock>& blocks, int trackMask);
    /** A copy of the pattern model, taken under the pattern lock. */
    [[nodiscard]] Quorvel::ZEPH::PatternModel getPatternModel() const;

    [[nodiscard]] int getCurrentKit() const noexcept { return currentKit.load(); }
    [[nodiscard]] int getCurrentPattern() const noexcept { return currentPattern.load(); }
    [[nodiscard]] bool isSongMode() const noexcept { return songModeFlag.load(); }
    [[nodiscard]] int getChangedTracks() const noexcept { return changedTracks.load(); }
    /** True from the first identification on: the device's notifications are heard from then. */
    [[nodiscard]] bool isHearingNotifications() const noexcept { return hearingNotifications.load(); }

protected:
    /** Called after a pattern or track change notice was accepted: forget the restored pattern. */
    void patternChangedOnDevice();
    /** Track changes were reported: read them when the updater is free. */
    virtual void patternTracksChanged();
    /** Starts the reads that notifications asked for, one after another, each once (message thread). */
    void readStateDeferredByUpload();
    /** Notes a read a notification asked for, and starts it unless an upload runs. */
    void readOrDefer(int read);

    /** What the device reported changed while an upload ran; read once it has ended. */
    enum DeferredRead
    {
        deferredKit = 1,
        deferredPattern = 2,
        deferredSong = 4
    };
    /** During an upload, notifications start no reads: a read's reply could reach the upload's exchanges. */
    std::atomic<bool> uploadInProgress{false};
    std::atomic<int> deferredReads{0};
    /** One of the deferred reads is running (message thread). */
    bool deferredChainRunning = false;

    std::atomic<int> currentKit{-1};
    std::atomic<int> currentPattern{-1};
    std::atomic<bool> songModeFlag{false};
    std::atomic<int> changedTracks{0};
    /** No pattern read is in flight. */
    std::atomic<bool> patternUpdaterReady{true};

    mutable juce::CriticalSection patternLock;
    Quorvel::ZEPH::PatternModel patternModel;
    juce::Array<juce::MemoryBlock> heldPatternBlocks; // guarded by patternLock

    mutable juce::SpinLock kitLock;
    juce::MemoryBlock heldKitRecord; // guarded by kitLock

    Quorvel::ZEPH::SongOrder songOrder;

    mutable juce::CriticalSection restoredLock;
    RestoredState restoredState; // guarded by restoredLock

private:
    void applyDeviceValue(const juce::String& parameterId, float normalised);

    std::atomic<juce::uint64> uploadTicket{0}; // the running upload's exchange, 0 when none; for stops from any thread
    std::unique_ptr<PatternUpdater> patternUpdater;

    std::atomic<bool> hearingNotifications{false};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZEPHDrum)
};

} // namespace Quorvel::Products::ZEPH
