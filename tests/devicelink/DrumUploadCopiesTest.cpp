#include "support/UploadRun.h"

#include <presets/UploadPlan.h>

#include <gtest/gtest.h>

using namespace Kitrestore::Testing;

// A device that works through one message at a time and answers modality requests first, whose answer to the
// upload's first write comes twice: through the program's own ports and threads, nothing it did not store is
// counted stored, and a refused kit is named as the failure.
TEST(DrumUpload, ACopyOfTheFirstWritesAnswerNeverCountsAPresetTheDeviceDoesNotHold)
{
    struct Case
    {
        const char* what;
        int copyGapMs;
        int refusedKit;
    };
    const Case cases[] = {
        {"the copy at once", 0, 0},
        {"the copy at once, the kit of slot 3 refused", 0, 3},
        {"the copy 12 ms later, the kit of slot 2 refused", 12, 2},
    };
    for (const auto& c : cases)
    {
        DeviceHarness harness;
        ASSERT_TRUE(harness.startEngine());
        ASSERT_TRUE(harness.connect(5000));
        harness.device->waitUntilIdle();
        harness.device->setModalityAhead(true);
        harness.device->setWorkMs(20);
        harness.device->setDoubledAnswer(2, c.copyGapMs); // the first block's answer: the first is the modality's
        zephsim::Faults faults;
        faults.refusedKitSlot = c.refusedKit;
        harness.device->model().setFaults(faults);

        UploadRun run(harness);
        ASSERT_TRUE(run.start({1, 2, 3}, Quorvel::Products::ZEPH::UploadPlan::defaultRetries)) << c.what;
        ASSERT_TRUE(run.waitForEnd()) << c.what;
        const auto outcome = run.outcome();
        for (const int n : outcome.storedPresets)
            EXPECT_TRUE(slotHoldsFactoryPreset(harness.device->model(), n)) << c.what << ": preset " << n;
        if (c.refusedKit == 0)
        {
            EXPECT_TRUE(outcome.succeeded()) << c.what;
            EXPECT_EQ(outcome.storedPresets, (juce::Array<int>{1, 2, 3})) << c.what;
            continue;
        }
        EXPECT_FALSE(outcome.succeeded()) << c.what;
        EXPECT_EQ(outcome.failedPreset, c.refusedKit) << c.what;
        EXPECT_FALSE(outcome.storedPresets.contains(c.refusedKit)) << c.what;
    }
}
