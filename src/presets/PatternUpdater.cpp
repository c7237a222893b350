#include "PatternUpdater.h"

namespace Quorvel::Products::ZEPH
{

ZEPHDrum::PatternUpdater::PatternUpdater(ZEPHDrum& owner)
    : processor(owner)
{
    startTimer(500);
}

ZEPHDrum::PatternUpdater::~PatternUpdater()
{
    stopTimer();
    cancelPendingUpdate();
}

void ZEPHDrum::PatternUpdater::timerCallback()
{
    if (processor.isPatternUpdaterReady() && processor.getChangedTracks() != 0 && !isUpdatePending() &&
        !processor.isUploading() && processor.isPrepared() && processor.isDeviceIdentified())
        triggerAsyncUpdate();
}

void ZEPHDrum::PatternUpdater::handleAsyncUpdate()
{
    if (!processor.isPatternUpdaterReady())
        return; // the tracks stay noted; the timer looks again once the running read has ended
    processor.retrievePatternState(processor.takeChangedTracks());
}

} // namespace Quorvel::Products::ZEPH
