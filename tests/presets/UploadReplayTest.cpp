#include "support/SequenceScript.h"

#include <presets/UploadPlan.h>

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <sstream>

using Quorvel::Products::ZEPH::UploadPlan;
using Quorvel::Products::ZEPH::UploadResult;

namespace
{

/** One line of a host-side trace: "->" or "<-", milliseconds, the message's bytes. */
struct TraceLine
{
    bool toDevice = false;
    double ms = 0.0;
    std::vector<juce::uint8> bytes;
};

/** The message lines of a trace, up to the simulated device's own part; notes are left out. */
std::vector<TraceLine> readTrace(const std::string& fileName)
{
    std::ifstream file(std::string(KITRESTORE_SOURCE_DIR) + "/tests/presets/fixtures/" + fileName);
    std::vector<TraceLine> lines;
    std::string text;
    while (std::getline(file, text))
    {
        if (text.rfind("# the simulated device", 0) == 0)
            break;
        if (text.rfind("->", 0) != 0 && text.rfind("<-", 0) != 0)
            continue;
        std::istringstream in(text.substr(2));
        TraceLine line;
        line.toDevice = text[0] == '-';
        in >> line.ms;
        std::string rest;
        std::getline(in, rest);
        line.bytes = Kitrestore::Testing::hexBytes(rest);
        lines.push_back(std::move(line));
    }
    return lines;
}

struct Replayed
{
    std::optional<UploadResult> result;
    int retries = 0;
    /** What did not match: a message in the log the plan did not send, or one the plan sent that never went. */
    std::string mismatch;
};

/**
    Feeds a trace through the plan, as the driver would have: the upload starts with the first modality request,
    each "->" line is the MIDI driver taking the plan's next message (which must be the one in the log), each "<-"
    line an answer; deadlines that passed between two lines are handed in as time-ups.
*/
Replayed replay(const std::vector<TraceLine>& lines, juce::Array<int> presets, int retries)
{
    const std::vector<juce::uint8> modality{0xF0, 0x00, 0x21, 0x1A, 0x02, 0x02, 0x11, 0x01, 0x0A, 0xF7};
    size_t i = 0;
    while (i < lines.size() && !(lines[i].toDevice && lines[i].bytes == modality))
        ++i;

    Replayed replayed;
    if (i == lines.size())
    {
        replayed.mismatch = "no upload in the trace";
        return replayed;
    }
    UploadPlan plan(std::move(presets), retries);
    std::deque<Quorvel::ZEPH::OutgoingMessage> queued;
    std::optional<juce::int64> deadline;
    juce::uint64 arrivals = 0;
    auto take = [&](UploadPlan::Step step)
    {
        for (auto& message : step.send)
            queued.push_back(std::move(message));
        if (step.newDeadline.has_value())
            deadline = step.newDeadline;
        if (step.retrying.has_value())
            ++replayed.retries;
        if (step.finished.has_value())
            replayed.result = step.finished;
    };
    auto timeUpsUntil = [&](juce::int64 ms)
    {
        while (!plan.hasEnded() && deadline.has_value() && *deadline <= ms)
        {
            const auto due = *deadline;
            deadline.reset();
            take(plan.timeUp(due));
        }
    };

    take(plan.start(static_cast<juce::int64>(lines[i].ms)));
    for (; i < lines.size() && !plan.hasEnded(); ++i)
    {
        const auto& line = lines[i];
        const auto ms = static_cast<juce::int64>(line.ms);
        timeUpsUntil(ms);
        if (plan.hasEnded())
            break;
        if (line.toDevice)
        {
            if (queued.empty())
            {
                replayed.mismatch = "line " + std::to_string(i) + ": a message the plan did not send";
                return replayed;
            }
            const auto& message = queued.front().message;
            const std::vector<juce::uint8> sent(message.getRawData(), message.getRawData() + message.getRawDataSize());
            if (sent != line.bytes)
            {
                replayed.mismatch = "line " + std::to_string(i) + ": not the message the plan sent next";
                return replayed;
            }
            const int id = queued.front().id;
            queued.pop_front();
            take(plan.handedOver(id, arrivals, ms));
        }
        else if (line.bytes.size() > 7)
        {
            ++arrivals;
            take(plan.answer(line.bytes.data() + 6, line.bytes.size() - 7, arrivals, ms));
        }
    }
    // A log that ends while the plan still waits ends by its time-ups.
    timeUpsUntil(std::numeric_limits<juce::int64>::max());
    return replayed;
}

} // namespace

TEST(UploadReplay, AHostTraceOfACleanUploadReplaysToTheSameEnd)
{
    const auto replayed = replay(readTrace("upload-clean.trace"), {1, 2, 3}, 0);
    ASSERT_TRUE(replayed.mismatch.empty()) << replayed.mismatch;
    ASSERT_TRUE(replayed.result.has_value());
    EXPECT_TRUE(replayed.result->succeeded());
    EXPECT_EQ(replayed.result->storedPresets, (juce::Array<int>{1, 2, 3}));
    EXPECT_EQ(replayed.retries, 0);
}

TEST(UploadReplay, AHostTraceWithARetryReplaysToTheSameEnd)
{
    // Preset 2's first block went unheard, the device refused the next one, and the retry stored it.
    const auto replayed = replay(readTrace("upload-retry.trace"), {1, 2, 3}, 2);
    ASSERT_TRUE(replayed.mismatch.empty()) << replayed.mismatch;
    ASSERT_TRUE(replayed.result.has_value());
    EXPECT_TRUE(replayed.result->succeeded());
    EXPECT_EQ(replayed.result->storedPresets, (juce::Array<int>{1, 2, 3}));
    EXPECT_EQ(replayed.retries, 1);

    // Without retries the same log ends where the first attempt failed: the log does not go on as the plan would.
    const auto once = replay(readTrace("upload-retry.trace"), {1, 2, 3}, 0);
    ASSERT_TRUE(once.result.has_value());
    EXPECT_FALSE(once.result->succeeded());
    EXPECT_EQ(once.result->failedPreset, 2);
    EXPECT_EQ(once.result->ending, Quorvel::Products::ZEPH::UploadResult::Ending::refused);
}
