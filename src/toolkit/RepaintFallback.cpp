#include "RepaintFallback.h"

namespace Quorvel::Brisk
{

RepaintFallback::RepaintFallback(juce::Component& component, Periods rhythm)
    : watched(component)
    , periods(rhythm)
    , lastBlank(juce::Time::getMillisecondCounter())
    , blanks(&component, [this] { lastBlank = juce::Time::getMillisecondCounter(); })
{
    startTimer(periods.watchMs);
}

RepaintFallback::~RepaintFallback()
{
    stopTimer();
}

bool RepaintFallback::isActive() const noexcept
{
    return juce::Time::getMillisecondCounter() - lastBlank > periods.silenceMs;
}

void RepaintFallback::timerCallback()
{
    // While the display reports its blanks this only looks now and then; it paints at their rate once they stop.
    const bool active = isActive();
    const int period = active ? periods.paintMs : periods.watchMs;
    if (getTimerInterval() != period)
        startTimer(period);
    if (!active)
        return;

    if (auto* peer = watched.getPeer())
        peer->performAnyPendingRepaintsNow();
}

} // namespace Quorvel::Brisk
