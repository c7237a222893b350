#pragma once

#include <devicedata/DeviceContent.h>
#include <devicedata/SongOrder.h>
#include <protocol/DeviceNotice.h>
#include <toolkit/CallbackTimer.h>

#include <atomic>
#include <functional>

namespace Quorvel::ZEPH
{
class ZEPHAudioProcessor;
} // namespace Quorvel::ZEPH

namespace Quorvel::Products::ZEPH
{

/**
    The program's copy of the device's kit, pattern and song: read from the device when its notices say one of
    them changed (held back while an upload runs, then read one after another), applied to the hub's parameters,
    and kept with what a restored state held of them. Changed tracks are read back one pattern read at a time, as
    soon as none runs.
*/
class DeviceMirror : private juce::AsyncUpdater
{
public:
    /** Mirrors the device behind owner; isUploadRunning tells whether an upload runs, whose exchanges a read's
        answers could reach. Both must outlive the mirror. */
    DeviceMirror(Quorvel::ZEPH::ZEPHAudioProcessor& owner, std::function<bool()> isUploadRunning);
    ~DeviceMirror() override;

    /** Stops reading changed tracks; the hub's driver must be closed first, so that no read ends into a mirror
        that is going. */
    void stop();

    /** The identity named the device's kit and pattern. */
    void identified(int kit, int pattern);
    /** Takes a notice of a change made on the device: kit, pattern, tracks, song and song mode; the others are
        not the mirror's. */
    void noticed(const Quorvel::ZEPH::DeviceNotice& notice);
    /** Starts the reads that notices asked for and that wait (held back by an upload, or queued behind a read
        under way), one after another, each once; while an upload runs it does nothing (message thread). */
    void runPendingReads();

    /** Sends the kit selection (33 n); no answer is awaited. */
    void selectKit(int kitNumber);
    /** Reads the device's current kit and applies it; whenEnded runs once the read has ended, however it ended. */
    void retrieveKitState(std::function<void()> whenEnded = {});
    /** Reads the tracks in trackMask (bit k-1 = track block k) of the device's current pattern. While another
        pattern read runs, the tracks are left for the next read of changed tracks and whenEnded runs at once. */
    void retrievePatternState(int trackMask, std::function<void()> whenEnded = {});
    /** Reads the device's song and applies it; whenEnded runs once the read has ended. */
    void retrieveSongState(std::function<void()> whenEnded = {});
    /** Writes the song (count, presence masks, pattern numbers) to the device's edit buffer. */
    void sendSongState();

    /** Writes a 74-byte kit record into the kit parameters; other lengths change no parameter. */
    void applyKitRecord(const void* record, size_t size);
    /** Writes pattern blocks read from the device into the pattern model and the two pattern parameters. */
    void applyPatternBlocks(const juce::Array<juce::MemoryBlock>& blocks, int trackMask);
    /** Applies a song record from the device: "Song Length" and the song order. */
    void applySongState(const juce::MemoryBlock& record);

    /** A copy of the pattern model. */
    [[nodiscard]] Quorvel::ZEPH::PatternModel getPatternModel() const { return content.getPatternModel(); }
    /** The song order: 64 positions, -1 where empty. */
    [[nodiscard]] juce::Array<int> getSongOrder() const { return songOrder.get(); }
    /** Replaces the song order (extra positions are dropped, missing ones empty). */
    void setSongOrder(const juce::Array<int>& order) { songOrder.set(order); }
    /** The device's current kit, -1 until the identity or a notice names it. */
    [[nodiscard]] int getCurrentKit() const noexcept { return currentKit.load(); }
    /** The device's current pattern, -1 until the identity or a notice names it. */
    [[nodiscard]] int getCurrentPattern() const noexcept { return currentPattern.load(); }
    /** Whether the device plays its song: its pattern changes are then the song's, not the user's. */
    [[nodiscard]] bool isSongMode() const noexcept { return songMode.load(); }
    /** The tracks reported changed and not yet read. */
    [[nodiscard]] int getChangedTracks() const noexcept { return changedTracks.load(); }
    /** Whether no pattern read is in flight. */
    [[nodiscard]] bool isPatternReadIdle() const noexcept { return patternReadIdle.load(); }

    /** Adds the kit and pattern selected and held to state. */
    void writeTo(Quorvel::ZEPH::InstanceState& state) const;
    /** Takes what a restored state's tree held; an invalid tree holds nothing. */
    void restoreFrom(const juce::ValueTree& tree) { content.restoreFrom(tree); }
    /** A copy of what the last restore held, less what the device has changed since. */
    [[nodiscard]] Quorvel::ZEPH::InstanceState getRestoredState() const { return content.getRestoredState(); }

private:
    /** What the device reported changed while an upload ran; read once it has ended. */
    enum DeferredRead
    {
        deferredKit = 1,
        deferredPattern = 2,
        deferredSong = 4
    };
    /** Notes a read a notice asked for, and starts it unless an upload runs. */
    void readOrDefer(int read);
    /** Track changes were reported: read them unless a read or an upload runs. */
    void tracksChanged();
    /** Whether changed tracks wait and may be read now: no pattern read or upload runs and the device is found. */
    [[nodiscard]] bool mayReadChangedTracks() const;
    /** Reads the tracks reported changed, unless a pattern read runs (message thread). */
    void handleAsyncUpdate() override;
    /** The timer's look for tracks left unread: reported during an upload or while a pattern read ran. */
    void lookForChangedTracks();

    Quorvel::ZEPH::ZEPHAudioProcessor& hub;
    std::function<bool()> uploadRunning;

    std::atomic<int> deferredReads{0};
    bool deferredChainRunning = false; // message thread: one of the deferred reads is running

    std::atomic<int> currentKit{-1};
    std::atomic<int> currentPattern{-1};
    std::atomic<bool> songMode{false};
    std::atomic<int> changedTracks{0};
    std::atomic<bool> patternReadIdle{true}; // no pattern read is in flight

    Quorvel::ZEPH::DeviceContent content;
    Quorvel::ZEPH::SongOrder songOrder;

    Brisk::CallbackTimer updateTimer{[this]
                                     {
                                         lookForChangedTracks();
                                     }};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DeviceMirror)
};

} // namespace Quorvel::Products::ZEPH
