#include <devicelink/ZEPHDrum.h>
#include <platform/VirtualMidiPortBackend.h>
#include <presets/ProgramLog.h>

#include <gtest/gtest.h>

using Quorvel::Products::ZEPH::UploadRecord;
using Quorvel::Products::ZEPH::ProgramLog::fileName;

// An upload whose program was killed (kill -9) wrote nothing more; the next start tells the log, once, and the
// record still says what is left to store.
TEST(DrumUploadCutOff, TheStartAfterAKilledUploadTellsTheLogOnce)
{
    const juce::TemporaryFile temporary;
    const auto folder = temporary.getFile();
    ASSERT_TRUE(folder.createDirectory().wasOk());
    const auto recordFile = folder.getChildFile(UploadRecord::fileName);
    const auto log = folder.getChildFile(fileName);

    UploadRecord killed;
    killed.begin({}, "ZEPH Drum", "ZEPH Drum");
    killed.confirm(1);
    killed.confirm(2);
    killed.process = 2147483647; // no program has this number: the one that ran the upload is gone
    ASSERT_TRUE(killed.save(recordFile));

    Quorvel::Platform::VirtualMidiPortBackend backend;
    {
        Quorvel::Products::ZEPH::ZEPHDrum drum(backend, folder);
    }
    const auto told = log.loadFileAsString();
    EXPECT_TRUE(told.contains("upload cut off")) << told;
    EXPECT_TRUE(told.contains("ended without a word")) << told;
    EXPECT_TRUE(told.contains("Presets 1 to 2 are stored; 3 to 100 remain.")) << told;

    const auto record = UploadRecord::load(recordFile);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->remainingPresets.size(), 98);
    {
        Quorvel::Products::ZEPH::ZEPHDrum drum(backend, folder);
    }
    EXPECT_EQ(log.loadFileAsString(), told) << "told once";
}

TEST(DrumUploadCutOff, AnUploadStillRunningIsNotToldAsCutOff)
{
    const juce::TemporaryFile temporary;
    const auto folder = temporary.getFile();
    ASSERT_TRUE(folder.createDirectory().wasOk());
    UploadRecord running;
    running.begin({}, "ZEPH Drum", "ZEPH Drum"); // this very program runs it
    ASSERT_TRUE(running.save(folder.getChildFile(UploadRecord::fileName)));

    Quorvel::Platform::VirtualMidiPortBackend backend;
    {
        Quorvel::Products::ZEPH::ZEPHDrum drum(backend, folder);
    }
    EXPECT_FALSE(folder.getChildFile(fileName).loadFileAsString().contains("cut off"));
}
