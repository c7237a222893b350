#pragma once

#include <map>
#include <optional>

#include "DeviceMirror.h"
#include "ZEPHAudioProcessor.h"

#include <presets/KitBackup.h>
#include <presets/UploadRecord.h>
#include <presets/UploadResult.h>
#include <toolkit/FileLock.h>

namespace Quorvel::Products::ZEPH
{
class UploadJournal;
class UploadPlan;

/**
    The drum machine's processor: the device link of its base plus the 66 kit and sequencer parameters, the
    reaction to the device's identity and notifications, the factory upload, and the mirror of the device's kit,
    pattern and song.
*/
class ZEPHDrum : public Quorvel::ZEPH::ZEPHAudioProcessor
{
public:
    /** Builds the parameters; the device poll starts with startDevicePoll(). settings: the folder of Settings.xml,
        the log and the upload record. */
    explicit ZEPHDrum(Platform::MidiPortBackend& portBackend, juce::File settings = defaultSettingsFolder());
    ~ZEPHDrum() override;

    /** Makes the drum's window panel. The application provides it, so that the device link knows no widgets. */
    using EditorFactory = std::function<juce::AudioProcessorEditor*(ZEPHDrum&)>;
    /** The panel createEditor() returns from now on; without one the processor has no editor. */
    void setEditorFactory(EditorFactory factory) { editorFactory = std::move(factory); }
    juce::AudioProcessorEditor* createEditorComponent() override;
    [[nodiscard]] bool hasEditor() const override { return editorFactory != nullptr; }
    /** Called on the message thread once the device has answered and no exchange is under way; a panel sets it. */
    std::function<void()> onDeviceFound;
    void parameterChanged(const juce::String& parameterId, float normalisedValue) override;
    void controllerReceived(int controllerNumber, int value) override;
    [[nodiscard]] juce::File settingsFolder() override;
    /** The folder of Settings.xml, the log and the upload record, created when missing. */
    [[nodiscard]] static juce::File defaultSettingsFolder();
    /** What the window says once the device answered: "ZEPH Drum found", or what a trial says of its own. */
    [[nodiscard]] const juce::String& getFoundText() const noexcept { return foundText; }
    void setFoundText(juce::String text) { foundText = std::move(text); }
    void deviceIdentified(const juce::MemoryBlock& identity) override;
    void deviceNotified(const juce::MemoryBlock& payload) override;
    void announceDeviceFound() override;
    /** Logs the first failed opening of each port. */
    void portUnavailable(const juce::String& portName) override;
    void portFreeAgain(const juce::String& portName) override;
    /** Logs the SysEx an input's driver cut off, at most once a period, with the count since it last told. */
    void inputCutOff(const juce::String& portName, int count) override;
    void outputStuck(const juce::String& portName) override;

    /** Starts the factory upload of presets (all 100 when empty); false if one is already running, here or in
        another program (claimUploads). It waits for
        any exchange under way. progress (as each preset is confirmed stored) and completion run on the exchange
        driver's thread. A preset that is not confirmed is stored again up to retries times, after retrying has
        been told. With readBack, every kit written is read back from the device once all are stored, checking
        telling how many of how many are checked (on the driver's thread), and the owner's kit is selected again. */
    bool startUpload(std::function<void(float)> progress, std::function<void(const UploadResult&)> completion,
                     juce::Array<int> presets = {}, int retries = 0,
                     std::function<void(const UploadResult&, int)> retrying = {}, bool readBack = false,
                     std::function<void(int, int)> checking = {});
    /** Reads the kits in the slots toRead (all 100 when empty) so that they can be kept before they are replaced: the
       kit played, then each slot selected and read, then the owner's kit selected again. completion and progress (slots
       read, of how many) run on the exchange driver's thread. False while an upload or another reading runs. */
    bool readKitsToKeep(juce::Array<int> toRead, std::function<void(const KitsToKeep&)> completion,
                        std::function<void(int, int)> progress = {});
    /** Writes kits read into a new file of the settings folder and logs where; the file, or none (logged too). */
    std::optional<juce::File> keepKits(const KitsToKeep& kits);
    /** Writes kept kits back into their slots, each confirmed as the factory upload's kits are and read back once
        all are stored; the patterns are left as they are. It keeps no upload record: the kept file is the way on.
        False if an upload is already running. The callbacks are startUpload's. */
    bool startKitRestore(const KitBackup& kits, std::function<void(float)> progress,
                         std::function<void(const UploadResult&)> completion, int retries = 0,
                         std::function<void(const UploadResult&, int)> retrying = {},
                         std::function<void(int, int)> checking = {}, bool readBack = true);
    /** Takes the lock beside the upload record for this program's uploads, so that no other program's (another
        window, a kitrestore-cli) writes to the device or the record meanwhile; true when this program holds it,
        or when the lock's file cannot be made at all (one upload cannot be told from two then). Held until the
        next upload or restore that starts here ends, or releaseUploads(). Message thread. */
    [[nodiscard]] bool claimUploads();
    /** Lets the lock go; message thread. */
    void releaseUploads();
    /** Why another upload cannot start, in a sentence naming what holds the lock. */
    [[nodiscard]] juce::String describeUploadsHeld();
    /** The upload record as the last upload's end left it, before its completion was told: what the file holds,
        unless it could not be written. Any thread. */
    [[nodiscard]] UploadRecord getEndedRecord() const;
    /** The upload record's file in the settings folder. */
    [[nodiscard]] juce::File recordFile() { return settingsFolder().getChildFile(UploadRecord::fileName); }
    /** True while an upload runs; any thread. */
    [[nodiscard]] bool isUploading() const noexcept { return uploadInProgress.load(); }
    [[nodiscard]] bool isTransferRunning() const override { return isUploading() || readingKits.load() || isBusy(); }
    /** Called by the upload as it ends, on the driver's thread: the upload counts as ended on the message thread. */
    void uploadEnded();
    /** Stops a running upload, or the reading of kits to keep, for cause (the program closing, Ctrl-C, a
        termination signal): it ends at the exchange under way and counts as stopped, not failed. Any thread. */
    void stopUpload(Quorvel::ZEPH::StopCause cause = Quorvel::ZEPH::StopCause::closing);
    /** Stops a running upload (and a reading of kits) and blocks until it has ended; called at shutdown once audio
        has stopped. */
    void waitForTransfersToEnd();
    /** The device's kit, pattern and song as the program knows them. */
    [[nodiscard]] DeviceMirror& getMirror() noexcept { return mirror; }
    [[nodiscard]] const DeviceMirror& getMirror() const noexcept { return mirror; }
    /** True from the first identification on: the device's notifications are heard from then. */
    [[nodiscard]] bool isHearingNotifications() const noexcept { return hearingNotifications.load(); }

    void getStateInformation(juce::MemoryBlock& destination) override;
    void setStateInformation(const void* data, int size) override;

private:
    /** What an upload tells as it goes, each on the exchange driver's thread. */
    struct UploadReports
    {
        std::function<void(float)> progress;
        std::function<void(const UploadResult&)> completion;
        std::function<void(const UploadResult&, int)> retrying;
        std::function<void(int, int)> checking;
    };
    /** Runs plan with its journal (none for a restore of kept kits); written: what each preset's kit slot was
        given, to read back (none for no read-back). */
    void submitUpload(std::unique_ptr<UploadPlan> plan, std::shared_ptr<UploadJournal> journal,
                      std::function<juce::MemoryBlock(int)> written, UploadReports told);
    /** Tells the log of an upload whose program ended without a word, as the record on file shows. */
    void noteUploadCutOff();

    /** Where Settings.xml, the log and the upload record are kept. */
    const juce::File filesFolder;
    EditorFactory editorFactory;
    mutable juce::CriticalSection endedRecordLock;
    UploadRecord endedRecord; // under endedRecordLock
    /** During an upload, notices start no reads: a read's reply could reach the upload's exchanges. */
    std::atomic<bool> uploadInProgress{false};
    std::atomic<juce::uint64> uploadTicket{0}; // the running upload's exchange, 0 when none; for stops from any thread
    std::atomic<juce::uint64> kitsTicket{0};   // the reading of the kits to keep, likewise
    std::atomic<bool> hearingNotifications{false};
    /** While the kits to keep are read: notices start no reads, as during an upload. */
    std::atomic<bool> readingKits{false};
    /** The lock beside the record while this program claims the uploads; message thread. */
    std::unique_ptr<Brisk::FileLock> uploadsLock;

    // After the upload flag it reads; built with its timer running, stopped in the destructor's body.
    DeviceMirror mirror{*this, [this]
                        {
                            return isUploading() || readingKits.load();
                        }};

    juce::String foundText{"ZEPH Drum found"};
    std::map<juce::String, bool> portLoggedHeld; // message thread: whether the log last said the port is held
    std::map<juce::String, int> cutOffUntold;    // message thread: cut-off SysEx per port, not yet in the log
    std::optional<juce::uint32> cutOffToldAt;    // message thread: when the log last told of them

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZEPHDrum)
};

} // namespace Quorvel::Products::ZEPH
