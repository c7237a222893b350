#include <toolkit/Stopwatch.h>

#include <gtest/gtest.h>

using Quorvel::Brisk::Stopwatch;

TEST(Stopwatch, ElapsedTimeStaysRightAcrossTheCounterWrap)
{
    const struct
    {
        juce::uint32 earlier, later, elapsed;
    } cases[] = {
        {1000u, 1500u, 500u},
        {0xFFFFFF00u, 0xFFFFFFFFu, 0xFFu},
        {0xFFFFFF00u, 0x00000010u, 0x110u}, // the counter wrapped in between
        {0xFFFFFFFFu, 0x00000000u, 1u},
        {42u, 42u, 0u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Stopwatch::elapsedBetween(c.earlier, c.later), c.elapsed) << c.earlier << " to " << c.later;
}

TEST(Stopwatch, AFreshStopwatchHasTheWholeTimeOutLeft)
{
    const Stopwatch stopwatch;
    // Right after the start nearly all of a long time-out is left, and a time-out of nothing has run out.
    EXPECT_GT(stopwatch.remainingMs(3600 * 1000), 3500 * 1000);
    EXPECT_EQ(stopwatch.remainingMs(0), 0);
    EXPECT_EQ(stopwatch.remainingMs(-5), 0);
}
