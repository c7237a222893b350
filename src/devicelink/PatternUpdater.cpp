#include "PatternUpdater.h"

#include "ZEPHDrum.h"

namespace Quorvel::Products::ZEPH
{
namespace Timeouts = Quorvel::ZEPH::Timeouts;

PatternUpdater::PatternUpdater(ZEPHDrum& owner)
    : processor(owner)
{
    startTimer(Timeouts::patternUpdatePeriodMs);
}

PatternUpdater::~PatternUpdater()
{
    stopTimer();
    cancelPendingUpdate();
}

void PatternUpdater::timerCallback()
{
    if (processor.isPatternUpdaterReady() && processor.getChangedTracks() != 0 && !isUpdatePending() &&
        !processor.isUploading() && processor.isPrepared() && processor.isDeviceIdentified())
        triggerAsyncUpdate();
}

void PatternUpdater::handleAsyncUpdate()
{
    if (!processor.isPatternUpdaterReady())
        return; // the tracks stay noted; the timer looks again once the running read has ended
    processor.retrievePatternState(processor.takeChangedTracks());
}

} // namespace Quorvel::Products::ZEPH
