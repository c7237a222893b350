/*
 * Keeps the program's picture of the device current by turning change notices and explicit
 * requests into reads, whose answers go to the parameters, the kept content and the song order.
 * Whole-kit, pattern and song changes set bits in deferredReads, and runPendingReads works these
 * off one at a time. Single-track changes gather in changedTracks until an async update takes the
 * mask. Both routes meet in retrievePatternState, where patternReadIdle lets one pattern read
 * through at a time. While an upload runs, neither route starts a read, and the noted bits wait.
 */
#include "DeviceMirror.h"
#include "Timeouts.h"

#include "ZEPHAudioProcessor.h"

#include <devicedata/KitRecord.h>
#include <devicedata/SongRecord.h>
#include <devicedata/ZEPHProcessorParameter.h>
#include <protocol/AcknowledgedWrite.h>
#include <protocol/PatternReader.h>
#include <protocol/StateRead.h>
#include <protocol/SysExFrames.h>

namespace Quorvel::Products::ZEPH
{
namespace Command = Quorvel::ZEPH::Command;

// isUploadRunning must hold a callable: it is called without a check, and an empty std::function
// would throw.
DeviceMirror::DeviceMirror(Quorvel::ZEPH::ZEPHAudioProcessor& owner, std::function<bool()> isUploadRunning)
    : hub(owner)
    , uploadRunning(std::move(isUploadRunning))
{
    // The timer picks up tracks noted while an upload or a pattern read was running, since those
    // notices trigger no update themselves.
    updateTimer.startTimer(Quorvel::ZEPH::LinkTimeouts::patternUpdatePeriodMs);
}

DeviceMirror::~DeviceMirror()
{
    stop();
}

void DeviceMirror::stop()
{
    // The timer stops first, as a tick after the cancel could leave a new update pending.
    updateTimer.stopTimer();
    cancelPendingUpdate();
}

// Records the numbers only: no read starts and no panel flag goes up here.
void DeviceMirror::identified(int kit, int pattern)
{
    currentKit = kit;
    currentPattern = pattern;
}

void DeviceMirror::noticed(const Quorvel::ZEPH::DeviceNotice& notice)
{
    using Kind = Quorvel::ZEPH::DeviceNotice::Kind;
    auto& flags = hub.getPanelFlags();
    switch (notice.kind)
    {
    case Kind::kit:
        currentKit = notice.value;
        flags.parametersChanged = true;
        readOrDefer(deferredKit);
        break;
    case Kind::song:
        readOrDefer(deferredSong);
        break;
    case Kind::pattern:
        // In song mode a pattern notice is dropped whole: the current number, the restored pattern
        // and the deferred reads stay as they were.
        if (songMode)
            break;
        currentPattern = notice.value;
        flags.parametersChanged = true;
        readOrDefer(deferredPattern);
        content.forgetRestoredPattern();
        break;
    case Kind::tracks:
        // The bits must be in before tracksChanged() runs, because the update takes whatever mask
        // it finds. Notices add up: masks 1 and 4 become 5, and one read then covers blocks 1 and
        // 3.
        changedTracks.fetch_or(notice.value);
        tracksChanged();
        content.forgetRestoredPattern();
        break;
    case Kind::songMode:
        songMode = notice.value != 0;
        break;
    case Kind::tempo:
    case Kind::none:
        break;
    }
}

void DeviceMirror::selectKit(int kitNumber)
{
    content.forgetRestoredKit();
    // The number is taken at once, without waiting for an answer from the device, and the new
    // kit's record is not read here.
    currentKit = kitNumber;
    hub.getPanelFlags().kitChanged = true;
    hub.sendMidiMessage(Quorvel::ZEPH::buildSysEx(Command::selectKit, {kitNumber & 0xFF}));
}

//==============================================================================
void DeviceMirror::retrieveKitState(std::function<void()> whenEnded)
{
    using Quorvel::ZEPH::KitReader;
    hub.getExchangeDriver().submit<KitReader>(std::make_unique<KitReader>(),
                                              [this, then = std::move(whenEnded)](KitReader& read)
                                              {
                                                  // A failed read leaves the kept record and the
                                                  // parameters alone, but the callback still runs:
                                                  // runPendingReads depends on it to go on to the next
                                                  // read.
                                                  if (read.hasSucceeded())
                                                      applyKitRecord(read.getData().getData(),
                                                                     read.getData().getSize());
                                                  if (then)
                                                      then();
                                              });
}

void DeviceMirror::retrievePatternState(int trackMask, std::function<void()> whenEnded)
{
    // One pattern read at a time: the block answers name their block but not their read. Tracks asked for while
    // a read runs are read back right after it.
    if (!patternReadIdle.exchange(false))
    {
        // Here whenEnded runs at once, before the tracks have been read: it tells the caller that
        // the request is noted, not that the data has arrived.
        changedTracks.fetch_or(trackMask & Quorvel::ZEPH::allTracks);
        if (whenEnded)
            whenEnded();
        return;
    }
    using Quorvel::ZEPH::PatternReader;
    hub.getExchangeDriver().submit<PatternReader>(std::make_unique<PatternReader>(trackMask),
                                                  [this, then = std::move(whenEnded)](PatternReader& read)
                                                  {
                                                      if (read.hasSucceeded())
                                                          applyPatternBlocks(read.getBlocks(), read.getTrackMask());
                                                      // Released after a failure too, or no pattern read
                                                      // could start again. It comes before the callback,
                                                      // so that the callback may itself start one.
                                                      patternReadIdle = true;
                                                      if (then)
                                                          then();
                                                  });
}

void DeviceMirror::applyKitRecord(const void* record, size_t size)
{
    // forEachValue is given no length and expects a full record, so any other size is refused
    // before it is called.
    if (record != nullptr && size == static_cast<size_t>(Quorvel::ZEPH::KitRecord::size))
    {
        content.keepKitRecord(juce::MemoryBlock(record, size));
        Quorvel::ZEPH::KitRecord::forEachValue(static_cast<const juce::uint8*>(record),
                                               [this](const char* id, float value)
                                               { hub.applyDeviceValue(id, value); });
    }
    // Goes up even for a refused record, which changes nothing else.
    hub.getPanelFlags().kitChanged = true;
}

void DeviceMirror::applyPatternBlocks(const juce::Array<juce::MemoryBlock>& blocks, int trackMask)
{
    // Without a settings block of at least two bytes, length and swing keep their values, but the
    // blocks are still kept below.
    if (!blocks.isEmpty() && blocks.getReference(0).getSize() >= 2)
    {
        namespace Settings = Quorvel::ZEPH::PatternSettings;
        const auto* settings = static_cast<const juce::uint8*>(blocks.getReference(0).getData());
        // Shortest length maps to 0 and longest to 1. The subtraction is done in integers and the
        // division in floats, so the fraction survives.
        hub.applyDeviceValue("Pattern Length",
                             static_cast<float>(settings[Settings::lengthByte] - Settings::shortestLength) /
                                 static_cast<float>(Settings::longestLength - Settings::shortestLength));
        hub.applyDeviceValue("Swing", static_cast<float>(settings[Settings::swingByte] - Settings::leastSwing) /
                                          static_cast<float>(Settings::mostSwing - Settings::leastSwing));
    }
    // Only masked tracks reach the model, in its own order: mask 65 (bits 0 and 6) names blocks 1
    // and 7, which fill model tracks 6 and 0.
    content.keepPatternBlocks(blocks, trackMask);
}

bool DeviceMirror::mayReadChangedTracks() const
{
    // A condition that fails costs nothing, as changedTracks is only looked at here and a later
    // tick can ask again.
    return isPatternReadIdle() && getChangedTracks() != 0 && !uploadRunning() && hub.isPrepared() &&
           hub.isDeviceIdentified();
}

void DeviceMirror::tracksChanged()
{
    // During an upload the changes only accumulate; the timer reads them once it has ended.
    if (isPatternReadIdle() && !uploadRunning())
        triggerAsyncUpdate();
}

void DeviceMirror::lookForChangedTracks()
{
    if (!isUpdatePending() && mayReadChangedTracks())
        triggerAsyncUpdate();
}

void DeviceMirror::handleAsyncUpdate()
{
    if (!isPatternReadIdle())
        return; // the tracks stay noted; the timer looks again once the running read has ended
    // The exchange takes and clears the mask in one step, so a track noted just afterwards stays
    // for the next update. Should another read claim the slot first, retrievePatternState puts
    // these bits back.
    retrievePatternState(changedTracks.exchange(0));
}

//==============================================================================
void DeviceMirror::readOrDefer(int read)
{
    // The bit goes in first and the upload flag is read after: an upload that ends meanwhile either finds the bit
    // when it drains, or this notice finds it ended and drains itself. No read is left waiting for the next upload.
    deferredReads.fetch_or(read);
    // If a chain of reads is already running, the posted call returns at once and the chain finds
    // the new bit at its next step.
    if (!uploadRunning())
        hub.post([this] { runPendingReads(); });
}

void DeviceMirror::runPendingReads()
{
    // One read at a time, each started when the one before has ended: their answers share the read command.
    if (uploadRunning() || deferredChainRunning)
        return;

    const auto reads = deferredReads.load();
    // The order is fixed, whatever came first: with song noted before kit, the kit is still read
    // first. Repeated notices of one kind share a bit and so a read.
    const auto next = (reads & deferredKit) != 0       ? deferredKit
                      : (reads & deferredPattern) != 0 ? deferredPattern
                      : (reads & deferredSong) != 0    ? deferredSong
                                                       : 0;
    if (next == 0)
        return;

    // Cleared before the read starts, so that a notice arriving during it sets the bit again and
    // earns a fresh read.
    deferredReads.fetch_and(~next);
    deferredChainRunning = true;
    // Each branch below must pass this on, or the chain would stay marked as running. It posts
    // rather than calls because retrievePatternState may run it before returning, which would nest
    // the next read inside this one.
    auto readNext = [this]
    {
        hub.post(
            [this]
            {
                // Must come before the call, which would otherwise return at its own guard.
                deferredChainRunning = false;
                runPendingReads();
            });
    };
    if (next == deferredKit)
        retrieveKitState(std::move(readNext));
    else if (next == deferredPattern)
        retrievePatternState(Quorvel::ZEPH::allTracks, std::move(readNext));
    else
        retrieveSongState(std::move(readNext));
}

//==============================================================================
void DeviceMirror::retrieveSongState(std::function<void()> whenEnded)
{
    using Quorvel::ZEPH::SongReader;
    hub.getExchangeDriver().submit<SongReader>(std::make_unique<SongReader>(),
                                               [this, then = std::move(whenEnded)](SongReader& read)
                                               {
                                                   if (read.hasSucceeded())
                                                       applySongState(read.getData());
                                                   if (then)
                                                       then();
                                               });
}

void DeviceMirror::applySongState(const juce::MemoryBlock& record)
{
    // The count is the first byte, so an empty record has nothing to read and leaves length and
    // order unchanged.
    if (record.isEmpty())
        return;

    // MemoryBlock hands out plain char, which may be signed: without the cast a byte of 200 could
    // read as -56.
    const int count = static_cast<juce::uint8>(record[0]);
    hub.applyDeviceValue("Song Length", static_cast<float>(count) / Quorvel::ZEPH::songCountLargest);
    songOrder.set(Quorvel::ZEPH::SongRecord::orderFrom(record));
}

void DeviceMirror::sendSongState()
{
    const auto* length = hub.findParameter("Song Length");
    // The count comes from the parameter, not from how many positions are filled. Without the
    // parameter it is 0, and a record is still sent.
    const int count = length != nullptr
                          ? static_cast<int>(static_cast<float>(Quorvel::ZEPH::songCountLargest) * length->getValue())
                          : 0;
    const auto record = Quorvel::ZEPH::SongRecord::build(count, getSongOrder());
    hub.getExchangeDriver().submit(std::make_unique<Quorvel::ZEPH::SongWrite>(record));
}

//==============================================================================
void DeviceMirror::writeTo(Quorvel::ZEPH::InstanceState& state) const
{
    // Names and the four performance settings are not touched here.
    state.kitNumber = currentKit.load();
    state.patternNumber = currentPattern.load();
    content.writeTo(state);
}

} // namespace Quorvel::Products::ZEPH
