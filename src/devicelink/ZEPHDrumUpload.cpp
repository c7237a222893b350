// The drum processor's upload: starting it, its end, and the reads the device asked for meanwhile; and the log of
// what the window's texts do not say.

#include "../presets/ProgramLog.h"
#include "../presets/UploadPlan.h"
#include "../presets/UploadRecord.h"
#include "ZEPHDrum.h"

namespace Quorvel::Products::ZEPH
{

void ZEPHDrum::readOrDefer(int read)
{
    // The bit goes in first and the upload flag is read after: an upload that ends meanwhile either finds the bit
    // when it drains, or this notice finds it ended and drains itself. No read is left waiting for the next upload.
    deferredReads.fetch_or(read);
    if (!uploadInProgress)
        post([this] { readStateDeferredByUpload(); });
}

void ZEPHDrum::readStateDeferredByUpload()
{
    // One read at a time, each started when the one before has ended: their answers share the read command.
    if (uploadInProgress || deferredChainRunning)
        return;

    const auto reads = deferredReads.load();
    const auto next = (reads & deferredKit) != 0       ? deferredKit
                      : (reads & deferredPattern) != 0 ? deferredPattern
                      : (reads & deferredSong) != 0    ? deferredSong
                                                       : 0;
    if (next == 0)
        return;

    deferredReads.fetch_and(~next);
    deferredChainRunning = true;
    auto readNext = [this]
    {
        post(
            [this]
            {
                deferredChainRunning = false;
                readStateDeferredByUpload();
            });
    };
    if (next == deferredKit)
        retrieveKitState(std::move(readNext));
    else if (next == deferredPattern)
        retrievePatternState(0xFFF, std::move(readNext));
    else
        retrieveSongState(std::move(readNext));
}

bool ZEPHDrum::startUpload(std::function<void(float)> progress, std::function<void(const UploadResult&)> completion,
                           juce::Array<int> presets, int retries,
                           std::function<void(const UploadResult&, int)> retrying)
{
    if (uploader != nullptr)
        return false;
    uploadInProgress = true;
    auto plan = std::make_unique<UploadPlan>(presets, retries);
    Quorvel::ZEPH::UploadDriver::Reports reports;
    reports.progress = std::move(progress);
    reports.retrying = std::move(retrying);
    // The port names as the upload starts: the completion runs on the upload thread, the names change on this one.
    reports.completion = [this, chosen = plan->getPresets(), input = midiInputDeviceName, output = midiOutputDeviceName,
                          report = std::move(completion)](const UploadResult& result)
    {
        // Where it stopped is kept for a later resume; once what was left is stored, there is nothing to resume.
        const auto folder = settingsFolder();
        const auto recordFile = folder.getChildFile(UploadRecord::fileName);
        if (result.succeeded)
        {
            UploadRecord::clearIfCovered(recordFile, result.storedPresets);
        }
        else
        {
            ProgramLog::writeUploadFailure(folder.getChildFile(ProgramLog::fileName), result, getWireLog().lines());
            if (const auto record = UploadRecord::fromResult(result, chosen, input, output))
                record->save(recordFile);
        }
        if (report)
            report(result);
        uploadEnded();
    };
    setBusy(true, "STORING PATTERN DATA", 0.0f);
    uploader = std::make_unique<Quorvel::ZEPH::UploadDriver>(*this, std::move(plan), std::move(reports));
    uploader->begin();
    return true;
}

void ZEPHDrum::uploadEnded()
{
    post(
        [this]
        {
            uploader.reset();
            uploadInProgress = false;
            readStateDeferredByUpload();
        });
}

void ZEPHDrum::stopUploadForClosing()
{
    if (uploader != nullptr)
        uploader->stop();
}

void ZEPHDrum::waitForTransfersToEnd()
{
    if (uploader != nullptr)
    {
        uploader->stop();
        uploader->waitUntilEnded();
        uploader.reset();
        uploadInProgress = false;
    }
}

void ZEPHDrum::outputStuck(const juce::String& portName)
{
    ProgramLog::writeOutputStuck(settingsFolder().getChildFile(ProgramLog::fileName), portName);
}

void ZEPHDrum::portUnavailable(const juce::String& portName)
{
    ProgramLog::writePortUnavailable(settingsFolder().getChildFile(ProgramLog::fileName), portName);
}

void ZEPHDrum::portFreeAgain(const juce::String& portName)
{
    ProgramLog::writePortFree(settingsFolder().getChildFile(ProgramLog::fileName), portName);
}

} // namespace Quorvel::Products::ZEPH
