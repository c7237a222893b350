/*
 * Runs scripted device answers through KitBackupRead and compares a single log line that holds
 * what was sent, what came back and how the reads ended. play stands in for the driver, the clock
 * and the device: each step the reads return goes through take, which logs it and hands its
 * messages over before the next event is fed in. The arrival number given with an answer is what
 * lets the reads tell an old answer from their own. The last test leaves the scripts aside and
 * calls stop directly.
 */
#include <protocol/KitBackupRead.h>

#include "support/KitReadScript.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using KitReadScript::describe;
using Quorvel::ZEPH::KitBackupRead;

namespace
{
/**
    Plays events into the reads of slots 1, 2, 3 with the owner on kit ownerKit, and logs what they send and how
    they end. Every message is taken by the driver as it is sent. Events: a letter (the read's answer carries that
    kit; "O" is the kit the device plays at first), "refused", "notice", "t" (the deadline passes), "stale:X" (an
    answer carrying X that had arrived before the latest read went out).
*/
std::string play(const std::string& events, int ownerKit = 9, int retries = 1)
{
    KitBackupRead reads({1, 2, 3}, ownerKit, retries, 5000);
    std::string log;
    juce::int64 now = 0;
    juce::uint64 arrivals = 0;
    std::optional<juce::int64> deadline;
    const auto take = [&](const Quorvel::ZEPH::ExchangeStep& step)
    {
        for (const auto& message : step.send)
        {
            log += describe(message.message) + " ";
            if (!step.ended)
                deadline = reads.handedOver(message.id, arrivals, now).deadline;
        }
        if (!step.send.empty() || step.ended)
            deadline = step.deadline;
        if (!step.ended)
            return;
        // Indexed by the outcome's numeric value, so the words must stand in the order in which
        // Outcome declares its values.
        static const char* outcomes[] = {"under way", "read", "not shown", "unanswered", "stopped"};
        log += "[" + std::string(outcomes[static_cast<int>(reads.getOutcome())]);
        // The first byte of a record is the letter the script named the kit by, so one character
        // is enough to tell the kits apart.
        for (const auto& kit : reads.getKits())
            log += " " + std::to_string(kit.slot) + ":" + std::string(1, static_cast<char>(kit.record[0]));
        // Slot 0 stands for no slot: when the very first read goes unanswered, before a slot is
        // selected, the log ends in a bare [unanswered].
        if (reads.getUnansweredSlot() != 0)
            log += " slot " + std::to_string(reads.getUnansweredSlot());
        log += "]";
    };
    take(reads.start(now));
    std::istringstream in(events);
    std::string event;
    while (in >> event)
    {
        // Ten milliseconds an event stay far below the bound of 5000, so in these short scripts a
        // deadline passes by a "t" alone.
        now += 10;
        if (event == "t")
        {
            log += "(time up) ";
            now = deadline.value_or(now);
            take(reads.timeUp(now));
            continue;
        }
        const bool stale = event.rfind("stale:", 0) == 0;
        const auto payload = KitReadScript::payloadFor(stale ? event.substr(6) : event);
        log += "<" + event + " ";
        // Arrivals count from 1, and a read is handed over with the count so far. In "O stale:X
        // A", O is arrival 1, slot 1's read goes out at count 1, X comes in as 0 and is passed
        // over, and A counts as 2.
        const auto arrival = stale ? juce::uint64{0} : ++arrivals;
        take(reads.answer(static_cast<const juce::uint8*>(payload.getData()), payload.getSize(), arrival, now));
    }
    return log;
}
} // namespace

TEST(KitBackupRead, EventScriptsGiveTheReadsAndTheKitsKept)
{
    struct Case
    {
        const char* what;
        const char* events;
        // The slot selected at the end, S9 or S1. With 1 it is also among the slots read, so the
        // kit played first and slot 1's kit are the same letter.
        int ownerKit;
        const char* log;
    };
    // An answer equal to the one before may be a copy, so it is not taken at once. In "O A A B C"
    // the B that follows is slot 2's; in "O A A t C" nothing follows, and the time-up gives slot 2
    // the A. If every slot shows only the first kit, the selections prove nothing and no kit is
    // kept.
    const Case cases[] = {
        {"the kit played first, then each slot's; the owner's kit is selected again", "O A B C", 9,
         "R <O S1 R <A S2 R <B S3 R <C S9 [read 1:A 2:B 3:C]"},
        {"a copy of the first answer is followed by the slot's own", "O O A B C", 9,
         "R <O S1 R <O <A S2 R <B S3 R <C S9 [read 1:A 2:B 3:C]"},
        {"a copy of a slot's answer is followed by the next slot's own", "O A A B C", 9,
         "R <O S1 R <A S2 R <A <B S3 R <C S9 [read 1:A 2:B 3:C]"},
        {"two slots that hold the same kit: nothing else comes, and the kit is the slot's", "O A A t C", 9,
         "R <O S1 R <A S2 R <A (time up) S3 R <C S9 [read 1:A 2:A 3:C]"},
        {"the owner's kit is among the slots and is the one played first", "A A t B C", 1,
         "R <A S1 R <A (time up) S2 R <B S3 R <C S1 [read 1:A 2:B 3:C]"},
        {"selection ignored: every slot shows the kit played first, so nothing can be kept", "O O t O t O t", 9,
         "R <O S1 R <O (time up) S2 R <O (time up) S3 R <O (time up) S9 [not shown]"},
        {"selection ignored with the owner's slot among them", "A A t A t A t", 1,
         "R <A S1 R <A (time up) S2 R <A (time up) S3 R <A (time up) S1 [not shown]"},
        {"notices pass by; a refused read is asked again", "O notice refused A B C", 9,
         "R <O S1 R <notice <refused S1 R <A S2 R <B S3 R <C S9 [read 1:A 2:B 3:C]"},
        {"an answer that came before the read went out is not the read's", "O stale:X A B C", 9,
         "R <O S1 R <stale:X <A S2 R <B S3 R <C S9 [read 1:A 2:B 3:C]"},
        {"a read unanswered through its retry ends the reads, and keeps nothing", "O A t t", 9,
         "R <O S1 R <A S2 R (time up) S2 R (time up) S9 [unanswered slot 2]"},
        {"the kit played first never read", "t t", 9, "R (time up) R (time up) [unanswered]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(play(c.events, c.ownerKit), c.log) << c.what;
}

TEST(KitBackupRead, AStopEndsAtOnceWithNothingKept)
{
    KitBackupRead reads({1, 2}, 9, 1, 5000);
    EXPECT_FALSE(reads.start(0).ended);
    const auto stopped = reads.stop(10, Quorvel::ZEPH::StopCause::closing);
    EXPECT_TRUE(stopped.ended);
    // Not even the selection of the owner's kit goes out, which otherwise closes a run that has
    // selected slots.
    EXPECT_TRUE(stopped.send.empty());
    EXPECT_EQ(reads.getOutcome(), KitBackupRead::Outcome::stopped);
    EXPECT_TRUE(reads.getKits().empty());
}
