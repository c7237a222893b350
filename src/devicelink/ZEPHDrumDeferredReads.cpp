// The reads the device's notices asked for while an upload ran: noted during it, run one after another after it.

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

} // namespace Quorvel::Products::ZEPH
