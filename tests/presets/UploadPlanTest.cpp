#include "support/SequenceScript.h"
#include "support/SmallPresets.h"
#include <presets/Timeouts.h>

#include <presets/UploadPlan.h>

#include <gtest/gtest.h>

using Kitrestore::Testing::SequenceScript;
using Kitrestore::Testing::smallPreset;
using Quorvel::Products::ZEPH::UploadPlan;
using Quorvel::Products::ZEPH::UploadResult;

namespace
{

/** Plays into a plan, writing its reports into the log as they come: "[stored 1]", "[retry 2]", "[failed ...]". */
struct Player
{
    explicit Player(UploadPlan& plan)
        : script(plan)
    {
        script.watch = [this](const UploadPlan::Step& step)
        {
            auto& log = script.log;
            if (step.stored.has_value())
                log.push_back("[stored " + std::to_string(*step.stored) + "]");
            if (step.retrying.has_value())
                log.push_back("[retry " + std::to_string(step.retrying->failedPreset) + "]");
            if (!step.finished.has_value())
                return;
            finished = step.finished;
            const auto& r = *step.finished;
            log.push_back(r.succeeded()    ? "[done]"
                          : r.wasStopped() ? "[stopped at " + std::to_string(r.failedPreset) + "]"
                                           : "[failed at " + std::to_string(r.failedPreset) + ", " +
                                                 r.describeExchange().toStdString() + "]");
        };
    }

    SequenceScript<UploadPlan> script;
    std::optional<UploadResult> finished;
};

struct Run
{
    std::string wire;
    std::optional<UploadResult> result;
};

Run run(juce::Array<int> presets, int retries, const std::string& script)
{
    UploadPlan plan(std::move(presets), retries, smallPreset);
    Player player(plan);
    player.script.take(plan.start(0));
    player.script.play(script);
    return {player.script.wire(), player.finished};
}

/** The answers to one small preset whose window is already open: B0, the kit's M, K, the closing M. */
const std::string answered = "00 28; 00 11; 00 28; 00 11";

} // namespace

TEST(UploadPlan, RunsThatShowTheWindowsTheRetriesAndTheEnd)
{
    struct Case
    {
        const char* what;
        juce::Array<int> presets;
        int retries;
        std::string script, wire;
    };
    const Case cases[] = {
        {"three presets: one modality request between two presets, and one closing the upload",
         {1, 2, 3},
         0,
         "00 11; " + answered + "; " + answered + "; " + answered,
         "M <00 11 B0 <00 28 M <00 11 K <00 28 M <00 11 [stored 1] B0 <00 28 M <00 11 K <00 28 M <00 11 [stored 2] "
         "B0 <00 28 M <00 11 K <00 28 M <00 11 [stored 3] [done]"},
        {"no retries: the first failure ends the upload",
         {1, 2},
         0,
         "00 11; " + answered + "; 01 28",
         "M <00 11 B0 <00 28 M <00 11 K <00 28 M <00 11 [stored 1] B0 <01 28 [failed at 2, pattern block 0]"},
        {"a retry after the link went quiet and the device answered a modality request again",
         {1, 2},
         1,
         "00 11; 01 28; 00 28; +900; +1000; 00 11; " + answered + "; " + answered,
         "M <00 11 B0 <01 28 [retry 1] <00 28 (surplus) (time up) M <00 11 B0 <00 28 M <00 11 K <00 28 M <00 11 "
         "[stored 1] "
         "B0 <00 28 M <00 11 K <00 28 M <00 11 [stored 2] [done]"},
        {"a late refusal of one preset falls in its own window when its closing answer has not come",
         {1, 2},
         0,
         "00 11; 00 28; 00 11; 00 28; 01 28; 00 11",
         "M <00 11 B0 <00 28 M <00 11 K <00 28 M <01 28 [failed at 1, the kit write]"},
        {"retries that fail keep the first failure",
         {1},
         2,
         "t; t; 00 11; t; t; 00 11; t",
         "M (time up) [retry 1] (time up) M <00 11 B0 (time up) [retry 1] (time up) M <00 11 B0 (time up) "
         "[failed at 1, the modality request]"},
        {"a device that says nothing after the failure is given up ten seconds after it was first asked again",
         {1},
         2,
         "t; +30000",
         // The unanswered request is owed until five seconds without an answer; then the device is asked again,
         // waiting one, two, four and the three seconds left of ten.
         "M (time up) [retry 1] (time up) M (time up) M (time up) M (time up) M (time up) "
         "[failed at 1, the modality request]"},
        {"modality requests that went unheard while the device was asked again owe nothing once it answers",
         {1},
         1,
         // The first request's answer was given up on, so the preset counts only after one bound in which no
         // write's answer comes.
         "t; t; t; t; 00 11; 00 28; 00 11; 00 28; 00 11; t",
         "M (time up) [retry 1] (time up) M (time up) M (time up) M <00 11 B0 <00 28 M <00 11 K <00 28 M <00 11 "
         "(time up) [stored 1] [done]"},
        {"a refused modality request while resynchronising ends the upload",
         {1},
         2,
         "t; t; 01 11",
         "M (time up) [retry 1] (time up) M <01 11 [failed at 1, the modality request]"},
    };
    for (const auto& c : cases)
    {
        const auto result = run(c.presets, c.retries, c.script);
        EXPECT_EQ(result.wire, c.wire) << c.what;
    }
}

TEST(UploadPlan, TheQuietWaitEndsWithinItsLimitThoughTheDeviceKeepsTalking)
{
    UploadPlan plan({1}, 1, smallPreset);
    auto step = plan.start(0);
    ASSERT_EQ(step.send.size(), 1u);
    plan.handedOver(step.send[0].id, 0, 0);
    step = plan.timeUp(1000);
    ASSERT_TRUE(step.retrying.has_value());
    const juce::uint8 notice[] = {0x32, 0x05, 0x05};
    juce::uint64 arrival = 0;
    juce::int64 now = 1000;
    // A notice every half second: the link is never quiet for a second, and the retry goes ahead all the same.
    while (step.send.empty())
    {
        now += 500;
        ASSERT_LT(now, 1000 + Quorvel::Products::ZEPH::UploadTimeouts::quietWaitLimitMs + 1000);
        step = plan.answer(notice, 3, ++arrival, now);
        if (step.newDeadline.has_value() && *step.newDeadline <= now)
            step = plan.timeUp(now);
    }
    EXPECT_GE(now, 1000 + Quorvel::Products::ZEPH::UploadTimeouts::quietWaitLimitMs);
}

TEST(UploadPlan, TheBoundLearnsTheDevicesPaceAndARetryDoublesIt)
{
    // A device that takes 400 ms for each answer never times out on a bound of its first second (the final time-up
    // is the wait for the last closing answer's own, were the one that came a copy).
    auto slow = run({1, 2}, 0,
                    "+400; 00 11; +400; 00 28; +400; 00 11; +400; 00 28; +400; 00 11; +400; 00 28; +400; 00 11; "
                    "+400; 00 28; +400; 00 11; t");
    ASSERT_TRUE(slow.result.has_value()) << slow.wire;
    EXPECT_TRUE(slow.result->succeeded()) << slow.wire;

    // One that takes 1.5 s loses its first exchange; its late answer teaches the pace, and the retry's bound
    // carries it.
    auto slower =
        run({1}, 1, "+1500; 00 11; t; +1500; 00 11; +1500; 00 28; +1500; 00 11; +1500; 00 28; +1500; 00 11; t");
    ASSERT_TRUE(slower.result.has_value()) << slower.wire;
    EXPECT_TRUE(slower.result->succeeded()) << slower.wire;

    Quorvel::Products::ZEPH::UploadPace pace;
    EXPECT_EQ(pace.boundMs(), 1000);
    EXPECT_EQ(pace.boundMs(1), 2000);
    for (int i = 0; i < 31; ++i)
        pace.note(1000);
    pace.note(60000); // one outlier does not pin it
    EXPECT_EQ(pace.boundMs(), 3000);
    EXPECT_EQ(pace.boundMs(2), 8000); // the cap

    // A write's answer sooner after the one before than half the device's usual spacing is a copy of it.
    Quorvel::Products::ZEPH::UploadPace spaced;
    EXPECT_EQ(spaced.creditGapMs(), 0) << "not doubted before the device's pace is known";
    for (int i = 0; i < 10; ++i)
        spaced.noteWriteSpacing(50);
    EXPECT_EQ(spaced.creditGapMs(), 25);
    spaced.noteWriteSpacing(4); // answers that can come close together are never doubted
    EXPECT_EQ(spaced.creditGapMs(), 2);
}

TEST(UploadPlan, StoppingEndsAtOnceWithWhatWasStored)
{
    UploadPlan plan({4, 5}, 2, smallPreset);
    Player player(plan);
    player.script.take(plan.start(0));
    player.script.play("00 11; " + answered + "; 00 28");
    const auto step = plan.stop(player.script.now, Quorvel::ZEPH::StopCause::terminationSignal);
    ASSERT_TRUE(step.finished.has_value());
    EXPECT_TRUE(step.finished->wasStopped());
    EXPECT_EQ(step.finished->stopCause, Quorvel::ZEPH::StopCause::terminationSignal);
    EXPECT_EQ(step.finished->failedPreset, 5);
    EXPECT_EQ(step.finished->storedPresets, juce::Array<int>{4});
    EXPECT_TRUE(step.send.empty());
}

// A retry cannot get through a MIDI driver that stopped taking messages: the failure stands at once, named for the
// driver and the attempt it stalled in, and nothing more is sent.
TEST(UploadPlan, AStalledDriverEndsTheUploadInsteadOfRetrying)
{
    UploadPlan plan({4, 5}, 2, smallPreset);
    Player player(plan);
    player.script.take(plan.start(0));
    player.script.play("00 11; " + answered + "; 01 28");
    ASSERT_EQ(player.script.log.back(), "[retry 5]");

    const auto step = plan.outputStalled(player.script.now);
    ASSERT_TRUE(step.finished.has_value());
    EXPECT_EQ(step.finished->ending, UploadResult::Ending::driverStalled);
    EXPECT_FALSE(step.finished->wasStopped());
    EXPECT_EQ(step.finished->failedPreset, 5);
    EXPECT_EQ(step.finished->describeExchange(), "pattern block 0");
    EXPECT_EQ(step.finished->storedPresets, juce::Array<int>{4});
    EXPECT_TRUE(step.send.empty());
    EXPECT_TRUE(plan.hasEnded());
    EXPECT_FALSE(plan.outputStalled(player.script.now).finished.has_value()) << "ends once";
}

// A device that keeps answering (here with answers nothing asked for) holds the failed attempt's write owed past
// the quiet wait's limit, so the retry goes ahead with it owed: its late answer after the retry's modality request
// is credited to it, and not to the retry's own block.
TEST(UploadPlan, AFailedAttemptsLateAnswerAfterTheRetrysBarrierIsCreditedToIt)
{
    std::string chatter;
    for (int i = 0; i < 14; ++i)
        chatter += "+1000; 00 11; ";
    const auto late = run({1}, 1, "00 11; +1000; " + chatter + "t; 00 11; 00 28; 00 28; 00 11; 00 28; 00 11");
    ASSERT_TRUE(late.result.has_value()) << late.wire;
    EXPECT_TRUE(late.result->succeeded()) << late.wire;
    // After the retry's block: the late answer, which sends nothing, then the block's own, which lets the kit's
    // modality request go.
    EXPECT_NE(late.wire.find("M <00 11 B0 <00 28 <00 28 M <00 11 K <00 28 M <00 11 [stored 1] [done]"),
              std::string::npos)
        << late.wire;
}

// A refusal that comes for an attempt that has already failed is that attempt's: the retry stores the preset
// again, and the refusal is counted for the log.
TEST(UploadPlan, ALateRefusalOfAFailedAttemptIsCountedAndDoesNotFailTheRetry)
{
    // The last closing answer counts once its own could no longer be on its way: the final time-up.
    const auto late = run({1}, 1, "00 11; t; 01 28; t; 00 11; 00 28; 00 11; 00 28; 00 11; t");
    ASSERT_TRUE(late.result.has_value()) << late.wire;
    EXPECT_TRUE(late.result->succeeded()) << late.wire;
    EXPECT_EQ(late.result->lateRefusals, 1);
    EXPECT_EQ(late.result->surplusAnswers, 0);
}

// Once an answer of a preset has been given up on, its count may be a message ahead of the device, and a device
// that answers modality requests at once would close the preset before its kit write's answer came. So it counts
// only after one bound without a write's answer: here the kit write's refusal comes in that time.
TEST(UploadPlan, APresetInDoubtCountsOnlyAfterABoundWithoutAWritesAnswer)
{
    // B0 times out and is given up on five seconds later; its answer then comes after all, during the retry, and
    // is taken for the retry's block. The closing request is answered at once; the kit write's refusal follows.
    const auto late = run({1}, 1, "00 11; t; t; 00 11; 00 28; 00 11; 00 28; 00 11; +10; 03 28");
    ASSERT_TRUE(late.result.has_value()) << late.wire;
    EXPECT_FALSE(late.result->succeeded()) << late.wire;
    EXPECT_TRUE(late.result->storedPresets.isEmpty()) << late.wire;
}
