/*
 * Feeds scripted answers to KitReadBack, which reads slots 1 to 3 and holds each against the kit
 * written there, and compares the log of messages and outcome with the expected one. Each step
 * passes through take, which logs its messages and, once there is an outcome, its kind, the slots
 * concerned and the count of matches.
 */
#include <protocol/KitReadBack.h>

#include "support/KitReadScript.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using Quorvel::ZEPH::KitReadBack;

namespace
{
using KitReadScript::describe;
using KitReadScript::kitOf;

/**
    Plays events into a read-back of slots 1, 2, 3 (written kits A, B, C), the owner on kit 9, and logs what it sends
    and how it ends. Events: a letter (the read's answer carries that kit; "O" the owner's), "refused" (01 37 00 00),
    "notice" (a kit change, 32 02 02), "t" (the bound passes).
*/
std::string play(const std::string& events, int retries = 1)
{
    KitReadBack readBack({{1, kitOf('A')}, {2, kitOf('B')}, {3, kitOf('C')}}, 9, retries, 5000);
    std::string log;
    juce::int64 now = 0;
    const auto take = [&](const KitReadBack::Step& step)
    {
        for (const auto& message : step.send)
            log += describe(message.message) + " ";
        if (!step.outcome.has_value())
            return;
        // Indexed by the kind's numeric value, so the order must be that of the enum.
        static const char* kinds[] = {"matched", "differs", "not shown", "unanswered"};
        std::string slots;
        // Slots are listed for "differs" and "unanswered"; a matched or not shown outcome names
        // none in these scripts.
        for (const int slot : step.outcome->slots)
            slots += " " + std::to_string(slot);
        log += "[" + std::string(kinds[static_cast<int>(step.outcome->kind)]) + slots + ", " +
               std::to_string(step.outcome->matched) + " matched]";
    };
    take(readBack.start(now));
    std::istringstream in(events);
    std::string event;
    while (in >> event)
    {
        now += 10;
        if (event == "t")
        {
            log += "(time up) ";
            // The clock is not moved on to the 5000 ms bound: the call itself tells the read-back
            // that the time is up.
            take(readBack.timeUp(now));
            continue;
        }
        const auto payload = KitReadScript::payloadFor(event);
        log += "<" + event + " ";
        take(readBack.answer(static_cast<const juce::uint8*>(payload.getData()), payload.getSize(), now));
    }
    return log;
}
} // namespace

TEST(KitReadBack, EventScriptsGiveTheReadsAndTheOutcome)
{
    struct Case
    {
        const char* what;
        const char* events;
        const char* log;
    };
    // In "A A B A C" the extra A's are slot 1's written kit, already seen, so they pass by while
    // slots 2 and 3 are asked. In "X X B C" the X is no written kit, so its copy counts against
    // slot 2; the real B then comes during slot 3's read and passes by, which leaves slots 1 and 2
    // differing and one match.
    const Case cases[] = {
        {"every slot holds its kit; the owner's kit is selected again", "A B C",
         "S1 R <A S2 R <B S3 R <C S9 [matched, 3 matched]"},
        {"slot 2 holds another kit", "A X C", "S1 R <A S2 R <X S3 R <C S9 [differs 2, 2 matched]"},
        {"slots 1 and 3 hold the same other kit: the device shows kits, as slot 2 proves", "X B X",
         "S1 R <X S2 R <B S3 R <X S9 [differs 1 3, 1 matched]"},
        {"no kit written ever shows: the device does not play a kit when asked", "O O O",
         "S1 R <O S2 R <O S3 R <O S9 [not shown, 0 matched]"},
        {"notices pass by; a refused read is asked again", "notice refused A B C",
         "S1 R <notice <refused S1 R <A S2 R <B S3 R <C S9 [matched, 3 matched]"},
        {"a copy of the last read's answer, and a late one of an earlier read, pass by", "A A B A C",
         "S1 R <A S2 R <A <B S3 R <A <C S9 [matched, 3 matched]"},
        {"a copy of a read that showed another kit is taken for the next slot's, which is stored again", "X X B C",
         "S1 R <X S2 R <X S3 R <B <C S9 [differs 1 2, 1 matched]"},
        {"a read unanswered through its retry", "A t t",
         "S1 R <A S2 R (time up) S2 R (time up) S9 [unanswered 2, 1 matched]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(play(c.events), c.log) << c.what;
}
