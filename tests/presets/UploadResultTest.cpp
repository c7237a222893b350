/*
 * Builds failures of preset 37 from an exchange, a block and an ending, and compares the sentence
 * of describeFailure with the expected one word for word.
 */
#include <presets/UploadResult.h>

#include <gtest/gtest.h>

using Quorvel::Products::ZEPH::UploadResult;

// The command line's failure sentence says what the window's story says of the same ending.
TEST(UploadResult, AFailureSaysWhereAndWhyAsTheWindowDoes)
{
    using Ending = UploadResult::Ending;
    using Exchange = UploadResult::Exchange;
    const struct
    {
        Ending ending;
        Exchange exchange;
        // Appears in the sentence where the ending tells of a pattern block. The kit write goes
        // with -1, and block 3 of the portsGone row is left out of its sentence.
        int block;
        const char* sentence;
    } cases[] = {
        {Ending::notConfirmed, Exchange::patternBlock, 12,
         "Preset 37 failed at pattern block 12: the ZEPH Drum did not confirm it."},
        {Ending::silentAfterFailure, Exchange::patternBlock, 12,
         "Preset 37 failed at pattern block 12: the ZEPH Drum did not confirm it and did not answer again."},
        {Ending::refused, Exchange::kitWrite, -1, "Preset 37 failed at the kit write: the ZEPH Drum refused it."},
        {Ending::portsGone, Exchange::patternBlock, 3, "The ZEPH Drum's MIDI ports went away at preset 37."},
        {Ending::kitDiffers, Exchange::kitWrite, -1, "Preset 37's kit on the ZEPH Drum is not the one written."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UploadResult::failure(37, c.exchange, c.block, c.ending).describeFailure(), c.sentence);
}
