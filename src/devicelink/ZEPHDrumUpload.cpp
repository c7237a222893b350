// The drum processor's upload: starting it with its journal and log, stopping it, and its end.

#include "ZEPHDrum.h"

#include <presets/FactoryCatalogue.h>
#include <presets/ProgramLog.h>
#include <presets/UploadExchange.h>
#include <presets/UploadJournal.h>
#include <presets/UploadPlan.h>

namespace Quorvel::Products::ZEPH
{

// Returns a copy taken under endedRecordLock, because an upload's completion replaces the record
// under that same lock. A kit restore keeps no journal, so after one this still gives the record
// of the last upload that had a journal.
UploadRecord ZEPHDrum::getEndedRecord() const
{
    const juce::ScopedLock sl(endedRecordLock);
    return endedRecord;
}

// Returns false, before the record file is touched, when the lock file is held elsewhere or an
// upload already runs here. Otherwise the outcome arrives later through completion.
bool ZEPHDrum::startUpload(std::function<void(float)> progress, std::function<void(const UploadResult&)> completion,
                           juce::Array<int> presets, int retries,
                           std::function<void(const UploadResult&, int)> retrying, bool readBack,
                           std::function<void(int, int)> checking)
{
    // The lock is claimed first: if that fails, the exchange is not reached and uploadInProgress
    // stays as it was. The exchange tests and sets in one step, so two calls at once cannot both
    // go on.
    if (!claimUploads() || uploadInProgress.exchange(true))
        return false;
    auto plan = std::make_unique<UploadPlan>(presets, retries);

    // A record that cannot be read is replaced, said in the log before it goes.
    if (UploadRecord::isUnreadable(recordFile()) && UploadRecord::canBeKept(recordFile()))
        ProgramLog::writeRecordReplaced(logFile(), recordFile());
    // The journal names every chosen preset before the first message goes, and loses each one as it is confirmed.
    auto journal = std::make_shared<UploadJournal>(recordFile());
    // A journal that cannot be written is put in the log, and the upload goes ahead without it on
    // disk.
    if (journal->begin(plan->getPresets(), midiInputDeviceName, midiOutputDeviceName) ==
        UploadJournal::Kept::notWritten)
        ProgramLog::writeRecordNotSaved(logFile(), journal->getFile());
    // Left empty, this tells submitUpload that no read-back is wanted.
    std::function<juce::MemoryBlock(int)> written;
    if (readBack)
        written = [](int preset)
        {
            return FactoryCatalogue::kit(preset);
        };
    submitUpload(std::move(plan), std::move(journal), std::move(written),
                 {std::move(progress), std::move(completion), std::move(retrying), std::move(checking)});
    return true;
}

// Sends kept records down the same path as startUpload, but with a null journal, so endedRecord is
// left as it was.
bool ZEPHDrum::startKitRestore(const KitBackup& kits, std::function<void(float)> progress,
                               std::function<void(const UploadResult&)> completion, int retries,
                               std::function<void(const UploadResult&, int)> retrying,
                               std::function<void(int, int)> checking, bool readBack)
{
    // The test for an empty backup comes first, so that such a call neither claims the lock nor
    // sets the flag.
    if (kits.kits.empty() || !claimUploads() || uploadInProgress.exchange(true))
        return false;
    // Holds its own copy of the kits, since it can be called after this method has returned. The
    // plan and the read-back both take their records from it, so they work from the same data for
    // a slot.
    auto written = [kits](int slot)
    {
        return kits.recordFor(slot);
    };
    auto plan = std::make_unique<UploadPlan>(kits.slots(), retries,
                                             [written](int slot) {
                                                 return UploadPlan::Content{{}, written(slot)};
                                             });
    // Without the read-back nothing is read after the writes: no written records are handed on.
    submitUpload(std::move(plan), nullptr, readBack ? std::function<juce::MemoryBlock(int)>(written) : nullptr,
                 {std::move(progress), std::move(completion), std::move(retrying), std::move(checking)});
    return true;
}

// Joins the caller's callbacks to the journal, the log and the busy display, then hands the plan
// to the exchange driver. The journal may be null and written may be empty. Both callers have set
// uploadInProgress by now; uploadEnded takes it down again.
void ZEPHDrum::submitUpload(std::unique_ptr<UploadPlan> plan, std::shared_ptr<UploadJournal> journal,
                            std::function<juce::MemoryBlock(int)> written, UploadReports told)
{
    const auto log = logFile();
    UploadExchange::Reports reports;
    // The shared pointer is copied here and into the completion, which keeps the journal alive
    // after startUpload has returned.
    reports.stored = [journal](int preset)
    {
        if (journal != nullptr)
            journal->confirm(preset);
    };
    reports.progress = std::move(told.progress);
    reports.retrying = std::move(told.retrying);
    reports.checking = [this, tell = std::move(told.checking)](int checked, int of)
    {
        // A total of zero shows a full bar instead of dividing by zero; 3 of 12 shows 0.25.
        setBusy(true, "CHECKING KITS", of > 0 ? static_cast<float>(checked) / static_cast<float>(of) : 1.0f);
        if (tell)
            tell(checked, of);
    };
    std::optional<UploadExchange::ReadBack> kitsToRead;
    if (written)
        kitsToRead = UploadExchange::ReadBack{std::move(written)};
    // The ports as the upload starts on them: by its end they may have gone.
    const auto portsLine = ProgramLog::describePorts(midiInputDeviceName, midiOutputDeviceName);
    // The journal is ended before the log is written, so recordNotSaved is already in the result
    // that is logged and reported. uploadEnded comes last: uploadInProgress is still set while
    // report runs, so an upload started directly from it is turned down.
    reports.completion =
        [this, log, journal, portsLine, report = std::move(told.completion)](const UploadResult& outcome)
    {
        setBusy(false, {}, 0.0f);
        auto result = outcome;
        if (journal != nullptr)
        {
            if (journal->end(result) == UploadJournal::Kept::notWritten)
            {
                result.recordNotSaved = true;
                ProgramLog::writeRecordNotSaved(log, journal->getFile());
            }
            // Held to the end of this block, and so free again before the log is written and the
            // caller's report runs.
            const juce::ScopedLock sl(endedRecordLock);
            endedRecord = journal->getRecord();
        }
        if (result.succeeded())
            ProgramLog::writeUploadFinished(log, result, portsLine);
        else
            ProgramLog::writeUploadFailure(log, result, getWireLog().lines(), ProgramLog::rotationBytes, portsLine);
        if (report)
            report(result);
        uploadEnded();
    };
    // Set before the submission, because the completion clears it: set afterwards, it could
    // outlast an upload that ended quickly.
    setBusy(true, "STORING PATTERN DATA", 0.0f);
    uploadTicket = getExchangeDriver().submit(std::make_unique<UploadExchange>(
        UploadExchange::Output{[this] { return getStuckOutputCount(); }, [this](int ms) { return isOutputStalled(ms); },
                               [this]
                               {
                                   return isInputOpen() && isOutputOpen();
                               }},
        std::move(plan), std::move(reports), std::move(kitsToRead)));
}

// Takes the state down in a posted call. The flag falls before the pending reads run;
// readStateDeferredByUpload, for one, turns back while it is up.
void ZEPHDrum::uploadEnded()
{
    post(
        [this]
        {
            uploadTicket = 0;
            uploadInProgress = false;
            releaseUploads();
            mirror.runPendingReads();
        });
}

// Keeps a lock already held, and otherwise tries afresh, also after a failed claim that left an
// unheld lock behind. The answer is false just when the lock file is open but held elsewhere: a
// file that cannot be opened does not stop the upload.
bool ZEPHDrum::claimUploads()
{
    if (uploadsLock == nullptr || !uploadsLock->isHeld())
        uploadsLock = std::make_unique<Brisk::FileLock>(recordFile().getSiblingFile(UploadRecord::lockFileName));
    return uploadsLock->isHeld() || !uploadsLock->isOpen();
}

void ZEPHDrum::releaseUploads()
{
    uploadsLock.reset();
}

// Builds the path just as claimUploads does, so the user is shown the very file that is in the
// way.
juce::String ZEPHDrum::describeUploadsHeld()
{
    return "Another upload or restore to the ZEPH Drum is under way (another window or kitrestore-cli holds " +
           recordFile().getSiblingFile(UploadRecord::lockFileName).getFullPathName() +
           "), so nothing was written. Try again once it has ended.";
}

// Also stops a reading of kits. A ticket of 0 means that nothing runs; the flags are left for the
// completions to clear.
void ZEPHDrum::stopUpload(Quorvel::ZEPH::StopCause cause)
{
    // A stop that comes as the upload ends finds its ticket ended, and does nothing.
    for (const auto ticket : {uploadTicket.load(), kitsTicket.load()})
        if (ticket != 0)
            getExchangeDriver().stop(ticket, cause);
}

// Stops a kit reading, then an upload, and waits for each. Their callbacks capture this object, so
// it has to outlive them.
void ZEPHDrum::waitForTransfersToEnd()
{
    if (const auto ticket = kitsTicket.exchange(0); ticket != 0)
    {
        getExchangeDriver().stop(ticket);
        getExchangeDriver().waitUntilEnded(ticket, -1);
    }
    if (const auto ticket = uploadTicket.load(); ticket != 0)
    {
        getExchangeDriver().stop(ticket);
        // A stop ends the upload at once.
        getExchangeDriver().waitUntilEnded(ticket, -1);
        // Cleared here as well, so that the state is right on return without waiting for the call
        // uploadEnded posts.
        uploadTicket = 0;
        uploadInProgress = false;
    }
}

} // namespace Quorvel::Products::ZEPH
