#include <devicelink/ZEPHDrum.h>
#include <platform/VirtualMidiPortBackend.h>
#include <presets/ProgramLog.h>
#include <presets/UploadJournal.h>
#include <toolkit/FileLock.h>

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

    {
        // The journal as a killed program leaves it: under way, and its lock let go as the program went.
        Quorvel::Products::ZEPH::UploadJournal killed(recordFile);
        killed.begin({}, "ZEPH Drum", "ZEPH Drum");
        killed.confirm(1);
        killed.confirm(2);
    }

    Quorvel::Platform::VirtualMidiPortBackend backend;
    {
        Quorvel::Products::ZEPH::ZEPHDrum drum(backend, folder);
    }
    const auto told = log.loadFileAsString();
    EXPECT_TRUE(told.contains("upload cut off")) << told;
    EXPECT_TRUE(told.contains("was left as under way")) << told;
    EXPECT_TRUE(told.contains("Presets 1 to 2 are stored; 3 to 100 remain.")) << told;

    const auto record = UploadRecord::load(recordFile);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->remainingPresets.size(), 98);
    {
        Quorvel::Products::ZEPH::ZEPHDrum drum(backend, folder);
    }
    EXPECT_EQ(log.loadFileAsString(), told) << "told once";
}

// A record under way whose upload still runs (its lock held, here by this program, as the drum processor running an
// upload holds it) is not cut off: a start beside it, the command line's beside the window's, says nothing and
// leaves the record as it is.
TEST(DrumUploadCutOff, AnUploadStillRunningIsNotToldAsCutOff)
{
    const juce::TemporaryFile temporary;
    const auto folder = temporary.getFile();
    ASSERT_TRUE(folder.createDirectory().wasOk());
    const auto recordFile = folder.getChildFile(UploadRecord::fileName);
    const Quorvel::Brisk::FileLock held(recordFile.getSiblingFile(UploadRecord::lockFileName));
    ASSERT_TRUE(held.isHeld());
    Quorvel::Products::ZEPH::UploadJournal running(recordFile);
    running.begin({}, "ZEPH Drum", "ZEPH Drum");
    const auto before = recordFile.loadFileAsString();

    Quorvel::Platform::VirtualMidiPortBackend backend;
    {
        Quorvel::Products::ZEPH::ZEPHDrum drum(backend, folder);
    }
    EXPECT_FALSE(folder.getChildFile(fileName).loadFileAsString().contains("cut off"));
    EXPECT_EQ(recordFile.loadFileAsString(), before);
}
