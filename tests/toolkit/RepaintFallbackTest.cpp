#include "support/MessagePump.h"

#include <toolkit/RepaintFallback.h>

#include <gtest/gtest.h>

using Kitrestore::Testing::pumpUntil;
using Quorvel::Brisk::RepaintFallback;

namespace
{
// The window's own rhythm; any other would do as well.
constexpr RepaintFallback::Periods periods{250, 250, 33};
} // namespace

TEST(RepaintFallback, StandsInWhenNoVerticalBlankComes)
{
    // A component that is not on screen hears no blanks at all, like a window on a display that reports none.
    juce::Component offScreen;
    offScreen.setSize(100, 100);
    RepaintFallback fallback(offScreen, periods);

    EXPECT_FALSE(fallback.isActive());
    EXPECT_TRUE(pumpUntil([&] { return fallback.isActive(); }));
    offScreen.repaint(); // nothing to paint into: must be harmless
    EXPECT_TRUE(pumpUntil([&] { return fallback.isActive(); }));
    // Standing in, it paints at about the rate of the blanks it replaces.
    EXPECT_TRUE(pumpUntil([&] { return fallback.getPeriodMs() == periods.paintMs; }));
}

TEST(RepaintFallback, LeavesPaintingToTheDisplayWhileBlanksCome)
{
    if (juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display";

    juce::Component window;
    window.setSize(100, 100);
    window.addToDesktop(0);
    window.setVisible(true);
    RepaintFallback fallback(window, periods);
    int blanks = 0;
    juce::VBlankAttachment counter(&window, [&] { ++blanks; });

    // (The test display must carry the atoms a window manager makes; scripts/test creates them.)
    // About a second of blanks, far longer than the fallback's patience: it must have heard them too.
    EXPECT_TRUE(pumpUntil([&] { return blanks >= 60 && !fallback.isActive(); }));
    // Meanwhile it only looks now and then: no wake-ups at frame rate on a display that paints for itself.
    EXPECT_EQ(fallback.getPeriodMs(), periods.watchMs);
    window.removeFromDesktop();
}
