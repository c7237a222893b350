/*
 * Looks periodically for tracks noted as changed and has the processor read their pattern state.
 * The timer only checks whether a read can start now; the async callback takes the noted tracks
 * and asks for the read.
 */
#include "PatternUpdater.h"

namespace Quorvel::Products::ZEPH
{
namespace Timeouts = Quorvel::ZEPH::Timeouts;

ZEPHDrum::PatternUpdater::PatternUpdater(ZEPHDrum& owner)
    : processor(owner)
{
    startTimer(Timeouts::patternUpdatePeriodMs);
}

ZEPHDrum::PatternUpdater::~PatternUpdater()
{
    // Timer first: a tick after the cancel could trigger a new update.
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
