#include "support/SmallPresets.h"

#include <presets/UploadPlan.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

using Kitrestore::Testing::smallPreset;
using Quorvel::Products::ZEPH::UploadPlan;
using Quorvel::Products::ZEPH::UploadResult;

namespace
{

/** How a device paces its answers, in the plan's own time. */
struct Pace
{
    /** Every message is worked on for this long, one at a time, in the order handed over. */
    int workMs = 5;
    /** The n-th slot write (1-based) takes slowMs instead; 0 = none. */
    int slowWrite = 0;
    int slowMs = 0;
    /** Modality requests are answered at once, ahead of the writes being worked on. */
    bool modalityAhead = false;
    /** The kit write into this slot is refused (status 03); 0 = none. */
    int refusedKit = 0;
    /** Block 6 of the pattern written into this slot is refused (status 7F); 0 = none. */
    int refusedBlockSlot = 0;
    /** Every n-th write's answer comes twice, the copy 3 ms after it, as through a flaky merge; 0 = none. */
    int duplicateEvery = 0;
    /** The answer to the n-th write (1-based) comes twice, the copy copyGapMs after it; 0 = none. */
    int copiedWrite = 0;
    int copyGapMs = 0;
    /** The first kit write into this slot is refused (status 03), later ones stored; 0 = none. */
    int kitRefusedOnce = 0;
};

/** A factory-sized pattern of 13 small blocks (block i holds i + 1), and a one-byte kit. */
UploadPlan::Content thirteenBlocks(int preset)
{
    juce::Array<juce::MemoryBlock> blocks;
    for (char i = 1; i <= 13; ++i)
        blocks.add(juce::MemoryBlock(&i, 1));
    const auto byte = static_cast<char>(preset);
    return {blocks, juce::MemoryBlock(&byte, 1)};
}

/** What the device holds and what the plan said, once the plan ended. */
struct Ending
{
    UploadResult result;
    /** Slots whose block and kit the device accepted at least once. */
    std::set<int> held;
    /** Answers still to come when the plan ended (copies of answers aside). */
    int answersAfterTheEnd = 0;
    juce::int64 endedAt = 0;
};

/**
    Plays a plan against a device that only shapes time: it works through what the driver hands it one message at
    a time, or answers modality requests at once while writes wait, and answers every message once. The driver
    takes each message as soon as it is sent. Time is virtual: the events are handed in in the order they fall.
*/
class TimedDevice
{
public:
    TimedDevice(UploadPlan& p, Pace pace)
        : plan(p)
        , how(pace)
    {
    }

    Ending run()
    {
        take(plan.start(0));
        while (!plan.hasEnded())
        {
            const auto answerAt = pending.empty() ? std::numeric_limits<juce::int64>::max() : pending.begin()->first;
            if (!deadline.has_value() && pending.empty())
            {
                ADD_FAILURE() << "the plan waits for nothing and has not ended";
                break;
            }
            if (deadline.has_value() && *deadline < answerAt)
            {
                now = *deadline;
                deadline.reset();
                take(plan.timeUp(now));
                continue;
            }
            const auto due = pending.begin();
            now = due->first;
            const auto payload = due->second;
            pending.erase(due);
            take(plan.answer(payload.data(), payload.size(), ++arrivals, now));
        }
        for (const auto& [at, payload] : pending)
            ending.answersAfterTheEnd += copies.count(at) == 0 ? 1 : 0;
        ending.endedAt = now;
        return ending;
    }

private:
    void take(UploadPlan::Step step)
    {
        if (step.newDeadline.has_value())
            deadline = step.newDeadline;
        if (step.finished.has_value())
            ending.result = *step.finished;
        for (const auto& message : step.send)
        {
            receive(message.message);
            take(plan.handedOver(message.id, arrivals, now));
        }
    }

    void receive(const juce::MidiMessage& message)
    {
        const auto* data = message.getRawData();
        const bool modality = data[6] == 0x11;
        juce::uint8 status = 0x00;
        int work = how.workMs;
        if (!modality)
        {
            ++writes;
            if (writes == how.slowWrite)
                work = how.slowMs;
            const int slot = data[8];
            const bool kit = data[7] == 0x00;
            if (kit && (slot == how.refusedKit || (slot == how.kitRefusedOnce && refusedOnce.insert(slot).second)))
                status = 0x03;
            else if (!kit && slot == how.refusedBlockSlot && (data[9] & 0x0F) == 6)
                status = 0x7F;
            else
                (kit ? kitsHeld : blocksHeld).insert(slot);
            if (kitsHeld.count(slot) != 0 && blocksHeld.count(slot) != 0)
                ending.held.insert(slot);
        }
        juce::int64 at = 0;
        if (modality && how.modalityAhead)
            at = now + 1;
        else
        {
            busyUntil = std::max(busyUntil, now) + work;
            at = busyUntil;
        }
        queue(at, {status, data[6]});
        if (!modality && how.duplicateEvery > 0 && writes % how.duplicateEvery == 0)
            copies.insert(queue(at + 3, {status, data[6]}));
        if (!modality && writes == how.copiedWrite)
            copies.insert(queue(at + how.copyGapMs, {status, data[6]}));
    }

    juce::int64 queue(juce::int64 at, std::vector<juce::uint8> answer)
    {
        // Answers due at the same moment keep the order they were given in.
        while (pending.count(at) != 0)
            ++at;
        pending.emplace(at, std::move(answer));
        return at;
    }

    UploadPlan& plan;
    const Pace how;
    juce::int64 now = 0, busyUntil = 0;
    juce::uint64 arrivals = 0;
    int writes = 0;
    std::optional<juce::int64> deadline;
    std::map<juce::int64, std::vector<juce::uint8>> pending;
    std::set<int> kitsHeld, blocksHeld, refusedOnce;
    std::set<juce::int64> copies; // when the copies of answers are due
    Ending ending;
};

std::string describe(const Ending& ending)
{
    const auto& r = ending.result;
    std::string stored;
    for (const int n : r.storedPresets)
        stored += (stored.empty() ? "" : ",") + std::to_string(n);
    if (r.succeeded())
        return "stored " + stored;
    return "failed at " + std::to_string(r.failedPreset) + " " + r.describeExchange().toStdString() +
           (r.ending == UploadResult::Ending::refused ? " (refused)" : "") + ", stored " +
           (stored.empty() ? "none" : stored);
}

} // namespace

// The answers name no message. A device that answers a modality request at once while it still works on a write,
// or that takes longer over each message than the first bound, must neither shift the answers of a retry onto
// the wrong messages nor fail for want of patience.
TEST(UploadPlan, ADeviceThatOnlyShapesTimeIsCountedHonestly)
{
    struct Case
    {
        const char* what;
        juce::Array<int> presets;
        Pace pace;
        const char* ending;
        UploadPlan::ContentSource content = smallPreset;
    };
    const Case cases[] = {
        {"in order, quick", {1, 2, 3}, {}, "stored 1,2,3"},
        {"in order, a kit refused", {1, 2, 3}, {5, 0, 0, false, 3}, "failed at 3 the kit write (refused), stored 1,2"},
        {"overtaking, one slow write in preset 1", {1, 2, 3}, {5, 1, 2500, true, 0}, "stored 1,2,3"},
        {"overtaking, one slow write in preset 1, the kit of slot 3 refused",
         {1, 2, 3},
         {5, 1, 2500, true, 3},
         "failed at 3 the kit write (refused), stored 1,2"},
        {"overtaking, one slow write in preset 1, the kit of slot 6 refused",
         {1, 2, 3, 4, 5, 6, 7},
         {5, 1, 2500, true, 6},
         "failed at 6 the kit write (refused), stored 1,2,3,4,5"},
        {"overtaking, every write 1.5 s, the kit of slot 3 refused",
         {1, 2, 3},
         {1500, 0, 0, true, 3},
         "failed at 3 the kit write (refused), stored 1,2"},
        {"overtaking, every write 1.5 s", {1, 2}, {1500, 0, 0, true, 0}, "stored 1,2"},
        {"in order, 1.5 s a message", {1, 2}, {1500}, "stored 1,2"},
        {"in order, 1.6 s a message", {1, 2}, {1600}, "stored 1,2"},
        {"in order, 2.5 s a message", {1}, {2500}, "stored 1"},
        // Each copy would stand in for the answer to the message after it, and the modality request closing a
        // preset, answered at once, would no longer show that every write's answer has come. Copies this frequent
        // leave every attempt in doubt, and the answers that come after its closing one fail it: honestly.
        {"overtaking, 50 ms a message, every seventh answer twice, a block of slot 2 refused",
         {1, 2, 3},
         {50, 0, 0, true, 0, 2, 7},
         "failed at 1 the kit write, stored none",
         thirteenBlocks},
        {"in order, 50 ms a message, every seventh answer twice, a block of slot 2 refused",
         {1, 2, 3},
         {50, 0, 0, false, 0, 2, 7},
         "failed at 2 pattern block 6 (refused), stored 1",
         thirteenBlocks},
        {"overtaking, 50 ms a message, every seventh answer twice",
         {1, 2, 3},
         {50, 0, 0, true, 0, 0, 7},
         "failed at 1 the kit write, stored none",
         thirteenBlocks},
        {"overtaking, 50 ms a message, every fortieth answer twice, a block of slot 2 refused",
         {1, 2, 3},
         {50, 0, 0, true, 0, 2, 40},
         "failed at 2 pattern block 6 (refused), stored 1",
         thirteenBlocks},
        {"overtaking, 50 ms a message, every fortieth answer twice",
         {1, 2, 3},
         {50, 0, 0, true, 0, 0, 40},
         "stored 1,2,3",
         thirteenBlocks},
    };
    for (const auto& c : cases)
    {
        UploadPlan plan(c.presets, UploadPlan::defaultRetries, c.content);
        TimedDevice device(plan, c.pace);
        const auto ending = device.run();
        EXPECT_EQ(describe(ending), c.ending) << c.what;
        for (const int n : ending.result.storedPresets)
            EXPECT_EQ(ending.held.count(n), 1u) << c.what << ": preset " << n << " reported stored";
        // Nothing of the upload is still to come once it has ended well: no refusal after a success.
        if (ending.result.succeeded())
            EXPECT_EQ(ending.answersAfterTheEnd, 0) << c.what;
    }
}

// A copy of one of the first answers comes before the device's pace is known. Credited as a real answer, it
// would put every later credit one message ahead; a device that answers modality requests ahead of its writes
// would never bring the count back into step, so a refusal would be taken for the next preset's and the last
// kit's answer would come after the success.
TEST(UploadPlan, ACopyOfAnEarlyAnswerNeverMovesTheCount)
{
    struct Case
    {
        const char* what;
        Pace pace;
    };
    const auto pace = [](int copiedWrite, int kitRefusedOnce)
    {
        Pace p;
        p.workMs = 20;
        p.modalityAhead = true;
        p.copiedWrite = copiedWrite;
        p.copyGapMs = 0;
        p.kitRefusedOnce = kitRefusedOnce;
        return p;
    };
    const Case cases[] = {
        {"the first write's answer copied, the kit of slot 50 refused once", pace(1, 50)},
        {"the second write's answer copied, the kit of slot 50 refused once", pace(2, 50)},
        {"the first write's answer copied", pace(1, 0)},
        {"the second write's answer copied", pace(2, 0)},
    };
    for (const auto& c : cases)
    {
        UploadPlan plan({}, UploadPlan::defaultRetries, thirteenBlocks);
        TimedDevice device(plan, c.pace);
        const auto ending = device.run();
        EXPECT_TRUE(ending.result.succeeded()) << c.what << ": " << describe(ending);
        EXPECT_EQ(ending.result.storedPresets.size(), 100) << c.what;
        for (const int n : ending.result.storedPresets)
            EXPECT_EQ(ending.held.count(n), 1u) << c.what << ": preset " << n << " reported stored";
        EXPECT_EQ(ending.answersAfterTheEnd, 0) << c.what;
    }
}
