// The drum processor's upload: starting it with its journal and log, stopping it, and its end.

#include "../presets/ProgramLog.h"
#include "../presets/UploadJournal.h"
#include "../presets/UploadPlan.h"
#include "ZEPHDrum.h"

namespace Quorvel::Products::ZEPH
{

bool ZEPHDrum::startUpload(std::function<void(float)> progress, std::function<void(const UploadResult&)> completion,
                           juce::Array<int> presets, int retries,
                           std::function<void(const UploadResult&, int)> retrying)
{
    if (uploader != nullptr)
        return false;
    uploadInProgress = true;
    auto plan = std::make_unique<UploadPlan>(presets, retries);
    const auto folder = settingsFolder();

    // The journal names every chosen preset before the first message goes, and loses each one as it is confirmed.
    auto journal = std::make_shared<UploadJournal>(folder.getChildFile(UploadRecord::fileName));
    if (!journal->begin(plan->getPresets(), midiInputDeviceName, midiOutputDeviceName))
        ProgramLog::writeRecordNotSaved(folder.getChildFile(ProgramLog::fileName), journal->getFile());

    Quorvel::ZEPH::UploadDriver::Reports reports;
    reports.stored = [journal](int preset)
    {
        journal->confirm(preset);
    };
    reports.progress = std::move(progress);
    reports.retrying = std::move(retrying);
    reports.completion = [this, folder, journal, report = std::move(completion)](const UploadResult& outcome)
    {
        auto result = outcome;
        const auto log = folder.getChildFile(ProgramLog::fileName);
        if (!journal->end(result))
        {
            result.recordNotSaved = true;
            ProgramLog::writeRecordNotSaved(log, journal->getFile());
        }
        if (!result.succeeded)
            ProgramLog::writeUploadFailure(log, result, getWireLog().lines());
        if (report)
            report(result);
        uploadEnded();
    };
    setBusy(true, "STORING PATTERN DATA", 0.0f);
    uploader = std::make_unique<Quorvel::ZEPH::UploadDriver>(*this, std::move(plan), std::move(reports));
    runningUpload = uploader.get();
    uploader->begin();
    return true;
}

void ZEPHDrum::uploadEnded()
{
    post(
        [this]
        {
            runningUpload = nullptr;
            uploader.reset();
            uploadInProgress = false;
            readStateDeferredByUpload();
        });
}

void ZEPHDrum::stopUploadForClosing(bool interrupted)
{
    // The driver is deleted only on the message thread, after it has ended; a stop from another thread that
    // comes as it ends finds it still there.
    if (auto* upload = runningUpload.load())
        upload->stop(interrupted);
}

void ZEPHDrum::waitForTransfersToEnd()
{
    if (uploader != nullptr)
    {
        uploader->stop();
        uploader->waitUntilEnded();
        runningUpload = nullptr;
        uploader.reset();
        uploadInProgress = false;
    }
}

} // namespace Quorvel::Products::ZEPH
