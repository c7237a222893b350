#include "RepaintFallback.h"

namespace Quorvel::Brisk
{

RepaintFallback::RepaintFallback(juce::Component& component)
    : watched(component)
    , lastBlank(juce::Time::getMillisecondCounter())
    , blanks(&component, [this] { lastBlank = juce::Time::getMillisecondCounter(); })
{
    startTimer(watchPeriodMs);
}

RepaintFallback::~RepaintFallback()
{
    stopTimer();
}

bool RepaintFallback::isActive() const noexcept
{
    return juce::Time::getMillisecondCounter() - lastBlank > silenceMs;
}

void RepaintFallback::timerCallback()
{
    // While the display reports its blanks this only looks now and then; it paints at their rate once they stop.
    const bool active = isActive();
    const int period = active ? paintPeriodMs : watchPeriodMs;
    if (getTimerInterval() != period)
        startTimer(period);
    if (!active)
        return;

    if (auto* peer = watched.getPeer())
        peer->performAnyPendingRepaintsNow();
}

} // namespace Quorvel::Brisk
