// The drum processor's upload: starting it with its journal and log, stopping it, and its end.

#include "ZEPHDrum.h"

#include <presets/ProgramLog.h>
#include <presets/UploadExchange.h>
#include <presets/UploadJournal.h>
#include <presets/UploadPlan.h>

namespace Quorvel::Products::ZEPH
{

UploadRecord ZEPHDrum::getEndedRecord() const
{
    const juce::ScopedLock sl(endedRecordLock);
    return endedRecord;
}

bool ZEPHDrum::startUpload(std::function<void(float)> progress, std::function<void(const UploadResult&)> completion,
                           juce::Array<int> presets, int retries,
                           std::function<void(const UploadResult&, int)> retrying)
{
    if (uploadInProgress.exchange(true))
        return false;
    auto plan = std::make_unique<UploadPlan>(presets, retries);
    const auto log = logFile();

    // The journal names every chosen preset before the first message goes, and loses each one as it is confirmed.
    auto journal = std::make_shared<UploadJournal>(recordFile());
    if (journal->begin(plan->getPresets(), midiInputDeviceName, midiOutputDeviceName) ==
        UploadJournal::Kept::notWritten)
        ProgramLog::writeRecordNotSaved(log, journal->getFile());

    UploadExchange::Reports reports;
    reports.stored = [journal](int preset)
    {
        journal->confirm(preset);
    };
    reports.progress = std::move(progress);
    reports.retrying = std::move(retrying);
    // The ports as the upload starts on them: by its end they may have gone.
    const auto portsLine = ProgramLog::describePorts(midiInputDeviceName, midiOutputDeviceName);
    reports.completion = [this, log, journal, portsLine, report = std::move(completion)](const UploadResult& outcome)
    {
        setBusy(false, {}, 0.0f);
        auto result = outcome;
        if (journal->end(result) == UploadJournal::Kept::notWritten)
        {
            result.recordNotSaved = true;
            ProgramLog::writeRecordNotSaved(log, journal->getFile());
        }
        {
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
    setBusy(true, "STORING PATTERN DATA", 0.0f);
    uploadTicket = getExchangeDriver().submit(std::make_unique<UploadExchange>(
        UploadExchange::Output{[this] { return getStuckOutputCount(); }, [this](int ms) { return isOutputStalled(ms); },
                               [this]
                               {
                                   return isInputOpen() && isOutputOpen();
                               }},
        std::move(plan), std::move(reports)));
    return true;
}

void ZEPHDrum::uploadEnded()
{
    post(
        [this]
        {
            uploadTicket = 0;
            uploadInProgress = false;
            mirror.runPendingReads();
        });
}

void ZEPHDrum::stopUpload(Quorvel::ZEPH::StopCause cause)
{
    // A stop that comes as the upload ends finds its ticket ended, and does nothing.
    if (const auto ticket = uploadTicket.load(); ticket != 0)
        getExchangeDriver().stop(ticket, cause);
}

void ZEPHDrum::waitForTransfersToEnd()
{
    if (const auto ticket = uploadTicket.load(); ticket != 0)
    {
        getExchangeDriver().stop(ticket);
        // A stop ends the upload at once.
        getExchangeDriver().waitUntilEnded(ticket, -1);
        uploadTicket = 0;
        uploadInProgress = false;
    }
}

} // namespace Quorvel::Products::ZEPH
