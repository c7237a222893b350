#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorvel::Brisk
{

/**
    Keeps a window painting where the display reports no vertical blank. JUCE paints a window's pending areas on
    each vertical blank; some systems never report one (remote sessions, some virtual machines, Wine), and there
    the window would keep its first picture for good. Once no blank has come for a while, this paints the pending
    areas itself, at about the rate of the blanks it stands in for.
*/
class RepaintFallback final : private juce::Timer
{
public:
    /** Its rhythm. */
    struct Periods
    {
        /** How long the display may stay silent before this object takes over. */
        juce::uint32 silenceMs;
        /** How often it looks whether the display has gone silent, while it has not. */
        int watchMs;
        /** How often it paints while the display is silent. */
        int paintMs;
    };

    /** Watches the window that component is shown in; the component must outlive this object. */
    RepaintFallback(juce::Component& component, Periods periods);
    ~RepaintFallback() override;

    /** How often its timer runs now: rarely while the display reports blanks, at their rate once it stopped. */
    [[nodiscard]] int getPeriodMs() const { return getTimerInterval(); }
    /** Whether the display has been silent long enough that this object paints in its place. */
    [[nodiscard]] bool isActive() const noexcept;

private:
    void timerCallback() override;

    juce::Component& watched;
    const Periods periods;
    juce::uint32 lastBlank;
    juce::VBlankAttachment blanks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RepaintFallback)
};

} // namespace Quorvel::Brisk
