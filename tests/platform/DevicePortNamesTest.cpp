#include <platform/DevicePorts.h>

#include <gtest/gtest.h>

using Quorvel::Platform::DevicePorts;

// The same drum machine is listed under different names: as it stands, by ALSA after its card ("NAME MIDI n"), by
// Windows when a second device has the same name ("n- NAME") and by Wine's driver over ALSA ("NAME - NAME MIDI n").
TEST(DevicePortNames, TheConfiguredNameMatchesAsEachSystemListsIt)
{
    const struct
    {
        const char* listed;
        bool matches;
    } cases[] = {
        {"ZEPH Drum", true},
        {"zeph DRUM", true},
        {"ZEPH Drum MIDI 1", true},
        {"zeph drum midi 2", true},
        {"2- ZEPH Drum", true},
        {"10- zeph drum", true},
        {"ZEPH Drum - ZEPH Drum MIDI 1", true},
        {"zeph drum - ZEPH DRUM MIDI 3", true},
        {"ZEPH Drum MIDI", false},
        {"ZEPH Drum MIDI 0", false},
        {"ZEPH Drum MIDI 1x", false},
        {"ZEPH Drum 2", false},
        {"My ZEPH Drum", false},
        {"ZEPH Drummer", false},
        {"- ZEPH Drum", false},
        {"x- ZEPH Drum", false},
        {"Other - ZEPH Drum MIDI 1", false},
        {"ZEPH Drum - Other MIDI 1", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DevicePorts::namesDevice(c.listed, "ZEPH Drum"), c.matches) << '"' << c.listed << '"';
    EXPECT_FALSE(DevicePorts::namesDevice("ZEPH Drum", ""));
}

TEST(DevicePortNames, TheNameAsItStandsWinsOverAnyOther)
{
    EXPECT_EQ(DevicePorts::indexOf({"2- ZEPH Drum", "ZEPH Drum MIDI 1", "ZEPH Drum"}, "zeph drum"), 2);
    EXPECT_EQ(DevicePorts::indexOf({"Other", "ZEPH Drum - ZEPH Drum MIDI 1", "ZEPH Drum MIDI 1"}, "ZEPH Drum"), 1);
    EXPECT_EQ(DevicePorts::indexOf({"Other", "ZEPH Drum 2"}, "ZEPH Drum"), -1);
    EXPECT_EQ(DevicePorts::indexOf({"ZEPH Drum"}, ""), -1);
}
