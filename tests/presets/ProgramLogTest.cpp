#include "support/UploadRun.h"

#include <presets/ProgramLog.h>

#include <gtest/gtest.h>

#include <regex>

#if !JUCE_WINDOWS
#include <sys/stat.h>
#endif

using namespace Kitrestore::Testing;
using Quorvel::Products::ZEPH::UploadResult;
namespace ProgramLog = Quorvel::Products::ZEPH::ProgramLog;

namespace
{

UploadResult failedAt(int preset, int block)
{
    auto result = UploadResult::failure(preset, UploadResult::Exchange::patternBlock, block);
    for (int n = 1; n < preset; ++n)
        result.storedPresets.add(n);
    return result;
}

juce::StringArray wire(int count)
{
    juce::StringArray lines;
    for (int i = 0; i < count; ++i)
        lines.add("-> F0 00 21 1A 02 02 28 03 25 4C F7");
    return lines;
}

/** A folder of the test's own for the log files written directly. */
class ScratchSettings
{
public:
    ScratchSettings() { folder.getFile().createDirectory(); }

    [[nodiscard]] juce::File log() const { return folder.getFile().getChildFile(ProgramLog::fileName); }

private:
    const juce::TemporaryFile folder;
};

} // namespace

TEST(ProgramLog, KeepsEveryEventNewestLast)
{
    const ScratchSettings settings;
    ASSERT_TRUE(ProgramLog::writeUploadFailure(settings.log(), failedAt(37, 12), wire(3)));
    ASSERT_TRUE(ProgramLog::writePortUnavailable(settings.log(), "ZEPH Drum"));

    const auto text = settings.log().loadFileAsString();
    const auto failure = text.indexOf("Preset 37 failed at pattern block 12: the ZEPH Drum did not confirm it.");
    const auto port = text.indexOf("\"ZEPH Drum\" is there but could not be opened");
    EXPECT_GE(failure, 0) << text;
    EXPECT_GT(port, failure) << text; // a later port entry no longer wipes out the failed upload
    EXPECT_TRUE(text.contains("Presets stored before it: 1 2 3")) << text;
}

TEST(ProgramLog, SaysWhatLateAnswersWereDropped)
{
    const ScratchSettings settings;
    auto result = failedAt(4, 0);
    result.surplusAnswers = 3;
    result.lateRefusals = 2;
    ASSERT_TRUE(ProgramLog::writeUploadFailure(settings.log(), result, wire(1)));
    const auto text = settings.log().loadFileAsString();
    EXPECT_TRUE(text.contains("Answers that came twice, dropped: 3")) << text;
    EXPECT_TRUE(text.contains("Refusals that came late for an attempt already stored again, dropped: 2")) << text;
}

TEST(ProgramLog, RotatesIntoOnePreviousFileOnceItOutgrowsItsBound)
{
    const ScratchSettings settings;
    constexpr juce::int64 bound = 4000;
    for (int preset = 1; preset <= 12; ++preset)
        ASSERT_TRUE(ProgramLog::writeUploadFailure(settings.log(), failedAt(preset, 0), wire(20), bound));

    const auto current = settings.log().loadFileAsString();
    const auto previous = ProgramLog::previousFile(settings.log()).loadFileAsString();
    EXPECT_LE(settings.log().getSize(), bound);
    EXPECT_LE(ProgramLog::previousFile(settings.log()).getSize(), bound);
    EXPECT_TRUE(current.trimEnd().contains("Preset 12 failed")) << current; // the newest is in the log itself
    EXPECT_FALSE(previous.contains("Preset 12 failed"));
    EXPECT_FALSE(current.contains("Preset 1 failed") || previous.contains("Preset 1 failed")); // the oldest went
    EXPECT_FALSE(settings.log().getSiblingFile(juce::String(ProgramLog::fileName) + ".2").exists());
}

TEST(ProgramLog, ClosingMidUploadIsLoggedAsStoppedNotFailed)
{
    const ScratchSettings settings;
    DeviceHarness harness;
    ASSERT_TRUE(harness.startEngine());
    ASSERT_TRUE(harness.connect(5000));
    UploadRun run(harness);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(pumpUntil([&] { return run.progressValues().size() >= 3; }, 30000));

    // As the application closes: the upload is told first, then audio stops.
    harness.processor->stopUpload();
    harness.stopEngine();
    harness.processor->waitForTransfersToEnd();

    EXPECT_TRUE(run.outcome().wasStopped());
    EXPECT_FALSE(run.outcome().succeeded());
    const auto text = harness.processor->settingsFolder().getChildFile(ProgramLog::fileName).loadFileAsString();
    EXPECT_TRUE(text.contains("upload stopped by closing the window")) << text;
    EXPECT_FALSE(text.contains("upload failed")) << text;
}

TEST(ProgramLog, NamesThePatternBlockLeftWithoutAConfirmation)
{
    // The answers name no block and two blocks are in flight, so a lost answer shows where the count came up
    // short: block 12's answer is lost, block 11's is counted for it, and so on, and block 0 is left without one.
    // The failure is honest, at the right preset, and the log names the block whose answer did not come.
    DeviceHarness harness;
    ASSERT_TRUE(harness.startEngine());
    ASSERT_TRUE(harness.connect(5000));
    zephsim::Faults faults;
    faults.lostPatternBlockAnswer = {2, 12};
    harness.device->model().setFaults(faults);

    UploadRun run(harness);
    ASSERT_TRUE(run.start({1, 2, 3}));
    ASSERT_TRUE(run.waitForEnd());
    EXPECT_EQ(run.outcome().failedPreset, 2);
    EXPECT_EQ(run.outcome().describeExchange(), "pattern block 0");
    EXPECT_EQ(run.outcome().storedPresets, juce::Array<int>{1});
    const auto log = harness.processor->settingsFolder().getChildFile(ProgramLog::fileName);
    EXPECT_TRUE(
        log.loadFileAsString().contains("Preset 2 failed at pattern block 0: the ZEPH Drum did not confirm it."));
}

#if !JUCE_WINDOWS
// A pipe in the log's place would hold the program up at its first entry: it is not written to.
TEST(ProgramLog, APipeInTheLogsPlaceIsNotWrittenTo)
{
    const ScratchSettings settings;
    ASSERT_EQ(::mkfifo(settings.log().getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE(ProgramLog::writePortUnavailable(settings.log(), "ZEPH Drum"));
}

// A link in the log's place (another user's, in a shared folder) could point at any file of the user's: the log
// never follows it.
TEST(ProgramLog, ALinkInTheLogsPlaceIsNotFollowed)
{
    const ScratchSettings settings;
    const auto victim = settings.log().getSiblingFile("the-users-own");
    ASSERT_TRUE(victim.replaceWithText("kept"));
    ASSERT_TRUE(victim.createSymbolicLink(settings.log(), false));
    EXPECT_FALSE(ProgramLog::writePortUnavailable(settings.log(), "ZEPH Drum"));
    EXPECT_EQ(victim.loadFileAsString(), "kept");
}
#endif

TEST(ProgramLog, EveryEndedUploadLeavesItsHistoryWithItsPortsAndVersion)
{
    DeviceHarness harness;
    ASSERT_TRUE(harness.startEngine());
    ASSERT_TRUE(harness.connect(5000));
    const auto log = harness.processor->settingsFolder().getChildFile(ProgramLog::fileName);
    log.deleteFile();

    UploadRun success(harness);
    ASSERT_TRUE(success.start({1, 2, 3}));
    ASSERT_TRUE(success.waitForEnd());
    ASSERT_EQ(success.result.load(), 1);
    auto text = log.loadFileAsString();
    EXPECT_TRUE(text.startsWith("Kitrestore " KITRESTORE_VERSION ": upload finished, ")) << text;
    // Dated as logs are: ISO 8601, with the time zone.
    const std::regex dated(
        R"(^Kitrestore [^:]+: upload finished, \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?([+-]\d\d:?\d\d|Z)$)");
    EXPECT_TRUE(std::regex_match(text.upToFirstOccurrenceOf("\n", false, false).toStdString(), dated)) << text;
    EXPECT_TRUE(text.contains("Presets stored: 1 to 3")) << text;
    EXPECT_TRUE(text.contains("Ports: \"ZEPH Drum\" (input), \"ZEPH Drum\" (output)")) << text;

    harness.device->model().setFaults(
        []
        {
            zephsim::Faults faults;
            faults.silentFromSlot = 5;
            return faults;
        }());
    UploadRun failure(harness);
    ASSERT_TRUE(failure.start({4, 5}));
    ASSERT_TRUE(failure.waitForEnd());
    text = log.loadFileAsString();
    const auto failed = text.fromFirstOccurrenceOf("upload failed", true, false);
    EXPECT_TRUE(failed.contains("Ports: \"ZEPH Drum\" (input), \"ZEPH Drum\" (output)")) << text;
}
