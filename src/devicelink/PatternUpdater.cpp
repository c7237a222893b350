#include "PatternUpdater.h"

#include "DeviceMirror.h"

namespace Quorvel::Products::ZEPH
{
namespace Timeouts = Quorvel::ZEPH::Timeouts;

PatternUpdater::PatternUpdater(DeviceMirror& owner)
    : mirror(owner)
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
    if (!isUpdatePending() && mirror.mayReadChangedTracks())
        triggerAsyncUpdate();
}

void PatternUpdater::handleAsyncUpdate()
{
    if (!mirror.isPatternUpdaterReady())
        return; // the tracks stay noted; the timer looks again once the running read has ended
    mirror.retrievePatternState(mirror.takeChangedTracks());
}

} // namespace Quorvel::Products::ZEPH
