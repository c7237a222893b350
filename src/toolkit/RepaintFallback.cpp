#include "RepaintFallback.h"

namespace Quorvel::Brisk
{

RepaintFallback::RepaintFallback(juce::Component& component)
    : watched(component)
    , lastBlank(juce::Time::getMillisecondCounter())
    , blanks(&component, [this] { lastBlank = juce::Time::getMillisecondCounter(); })
{
    startTimerHz(30);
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
    if (!isActive())
        return;

    if (auto* peer = watched.getPeer())
        peer->performAnyPendingRepaintsNow();
}

} // namespace Quorvel::Brisk
