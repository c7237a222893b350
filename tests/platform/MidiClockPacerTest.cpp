#include <platform/MidiClockPacer.h>

#include <gtest/gtest.h>

using Quorvel::Platform::MidiClockPacer;

TEST(MidiClockPacer, EveryPulseThatFellDueInABlockIsGivenAndTheRestCarriesOver)
{
    struct Row
    {
        int bpm, block, blocks, pulses;
    };
    // At 48 kHz a pulse is 1000 samples at 120 BPM, 500 at 240 and 100 at 1200 (far shorter than a block).
    for (const auto& row : {Row{120, 1024, 10, 10}, Row{240, 1024, 10, 20}, Row{1200, 1024, 10, 102},
                            Row{120, 64, 160, 10}, Row{0, 1024, 1, 0}})
    {
        MidiClockPacer pacer;
        int pulses = 0;
        for (int i = 0; i < row.blocks; ++i)
            pulses += pacer.pulsesIn(row.block, row.bpm, 48000.0);
        EXPECT_EQ(pulses, row.pulses) << row.bpm << " BPM in blocks of " << row.block;
    }
}

TEST(MidiClockPacer, ARestartCountsFromTheNextBlock)
{
    MidiClockPacer pacer;
    EXPECT_EQ(pacer.pulsesIn(900, 120, 48000.0), 0);
    pacer.restart();
    EXPECT_EQ(pacer.pulsesIn(900, 120, 48000.0), 0); // without the restart, 1800 samples held a pulse
    EXPECT_EQ(pacer.pulsesIn(200, 120, 48000.0), 1);
}
