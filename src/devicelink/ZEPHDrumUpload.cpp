// The drum processor's upload: starting it, its end, and the reads the device asked for meanwhile; and the log of
// what the window's texts do not say.

#include "../presets/PresetUploaderThread.h"
#include "../presets/ProgramLog.h"
#include "ZEPHDrum.h"

namespace Quorvel::Products::ZEPH
{

void ZEPHDrum::readStateDeferredByUpload()
{
    const auto reads = deferredReads.exchange(0);
    if ((reads & deferredKit) != 0)
        retrieveKitState();
    if ((reads & deferredPattern) != 0)
        retrievePatternState(0xFFF);
    if ((reads & deferredSong) != 0)
        retrieveSongState();
}

bool ZEPHDrum::startUpload(std::function<void(float)> progress, std::function<void(const UploadResult&)> completion,
                           juce::Array<int> presets)
{
    if (uploader != nullptr)
        return false;
    uploadInProgress = true;
    uploader = std::make_unique<PresetUploaderThread>(*this, std::move(presets));
    uploader->progress = std::move(progress);
    uploader->completion = [this, report = std::move(completion)](const UploadResult& result)
    {
        if (!result.succeeded)
            ProgramLog::writeUploadFailure(settingsFolder().getChildFile(ProgramLog::fileName), result,
                                           getWireLog().lines());
        if (report)
            report(result);
    };
    uploader->startThread();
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

void ZEPHDrum::waitForTransfersToEnd()
{
    if (uploader != nullptr)
    {
        uploader->waitForThreadToExit(-1);
        uploader.reset();
        uploadInProgress = false;
    }
}

void ZEPHDrum::portUnavailable(const juce::String& portName)
{
    // The poll tries again every second; the log tells of each port once.
    if (unavailablePortsLogged.contains(portName))
        return;
    unavailablePortsLogged.add(portName);
    ProgramLog::writePortUnavailable(settingsFolder().getChildFile(ProgramLog::fileName), portName);
}

} // namespace Quorvel::Products::ZEPH
