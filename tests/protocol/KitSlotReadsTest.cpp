/*
 * Drives KitSlotReads with scripted answers and checks that a kit is kept for a slot only when the
 * identity that follows it names that slot. A round is a kit read and an identity probe, sent
 * together; what the two answers say decides whether the slot counts, is read again after a pause,
 * or is selected anew. play hands each message to the reads as taken, keeps the deadline of the
 * latest step, and moves a clock of its own that the "t" and "+N" events push forward. The log
 * ends with the fate of each slot and whether the device plays its first kit again.
 */
#include <protocol/KitSlotReads.h>

#include "support/KitReadScript.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using Quorvel::ZEPH::KitSlotReads;

namespace
{
/** A sent message in a word: "S3" a selection, "I" the identity probe, "R" the kit read. */
std::string word(const juce::MidiMessage& message)
{
    // Byte 6, after F0 and five header bytes, is the command; 0x14 asks for the identity, and the
    // rest is left to the shared describe.
    return message.getRawData()[6] == 0x14 ? "I" : KitReadScript::describe(message);
}

/** The payload of an identity naming kit. */
juce::MemoryBlock identityNaming(int kit)
{
    // Status 00 and the echoed command 14 come first and the kit last, at index 6: kit 9 gives 00
    // 14 02 00 01 00 09.
    const juce::uint8 bytes[] = {0x00, 0x14, 0x02, 0x00, 0x01, 0x00, static_cast<juce::uint8>(kit)};
    return {bytes, sizeof(bytes)};
}

/**
    Plays events into the reads of slots (1, 2, 3 unless told) and logs what they send and how they end. Every
    message is taken by the driver as it is sent. Events: "i5" an identity naming kit 5; a letter, a kit read's
    answer carrying that kit ("O" is the one the device plays first, kit 9 say); "refused"; "notice"; "i?" an
    identity without the kit's byte; "t" the deadline passes; "+N" N ms pass, then the deadline if due.
*/
std::string play(const std::string& events, std::vector<int> slots = {1, 2, 3}, int retries = 1)
{
    KitSlotReads reads(std::move(slots), retries, 5000);
    std::string log;
    juce::int64 now = 0;
    juce::uint64 arrivals = 0;
    std::optional<juce::int64> deadline;
    const auto take = [&](const Quorvel::ZEPH::ExchangeStep& step)
    {
        for (const auto& message : step.send)
        {
            log += word(message.message) + " ";
            // The count of arrivals so far goes with the message, so that only answers with a
            // higher number can be its own.
            if (!step.ended)
                (void)reads.handedOver(message.id, arrivals, now);
        }
        // Replaced on every step, because a deadline may be the bound on an answer or the pause
        // before another round: the "t" after "O i1" ends a pause, the one after an unanswered "R
        // I" ends the wait.
        deadline = step.deadline;
        if (!step.ended)
            return;
        // Both tables are indexed by the enums' numeric values and must keep their order. A slot
        // that was read logs its kit's letter instead, so the first word of kinds is empty.
        static const char* endings[] = {"under way", "finished", "unanswered", "unprovable", "stopped"};
        static const char* kinds[] = {"", "unselectable", "unanswered"};
        log += "[" + std::string(endings[static_cast<int>(reads.getEnding())]);
        for (const auto& slot : reads.getSlots())
            log += " " + std::to_string(slot.slot) + ":" +
                   (slot.kind == KitSlotReads::SlotRead::Kind::read ? std::string(1, static_cast<char>(slot.record[0]))
                                                                    : std::string(kinds[static_cast<int>(slot.kind)]));
        if (reads.getEnding() == KitSlotReads::Ending::finished)
            log += reads.playsItsKitAgain() ? ", back on " + std::to_string(reads.getPlayedKit()) : ", not back";
        if (reads.refusesSelections())
            log += ", takes no selection";
        log += "]";
    };
    take(reads.start(now));
    std::istringstream in(events);
    std::string event;
    while (in >> event)
    {
        if (event == "t" || event[0] == '+')
        {
            // "t" jumps exactly to the deadline, while "+N" moves the clock and hands in a time-up
            // only if one is due. A "(+50)" in an expected log therefore also proves that the
            // pause was no longer than that.
            now = event == "t" ? deadline.value_or(now) : now + std::stoi(event.substr(1));
            if (deadline.has_value() && now >= *deadline)
            {
                log += "(" + event + ") ";
                take(reads.timeUp(now));
            }
            continue;
        }
        // An answer costs one millisecond, so the time a kit needs to load has to come from the
        // "t" and "+N" events.
        now += 1;
        juce::MemoryBlock payload;
        // Tested before the general 'i' case, where std::stoi would throw on "?". The length is
        // passed because the payload begins with a zero byte; its four bytes end before index 6,
        // where the kit would be.
        if (event == "i?")
            payload = juce::MemoryBlock("\x00\x14\x02\x01", 4);
        else if (event[0] == 'i')
            payload = identityNaming(std::stoi(event.substr(1)));
        else
            payload = KitReadScript::payloadFor(event);
        log += "<" + event + " ";
        // Counted up before the call, so the first answer is arrival 1, later than the 0 the first
        // messages were handed over with.
        take(reads.answer(static_cast<const juce::uint8*>(payload.getData()), payload.getSize(), ++arrivals, now));
    }
    return log;
}
} // namespace

// A kit alone proves nothing, since a slow device still shows the one before: with "O i1" slot 1
// is named but the old O shows, so it is read again. With "D i4" another slot is named and D is
// new, so slot 1 is selected again at once.
TEST(KitSlotReads, EventScriptsProveEachReadIsOfTheSlotAskedFor)
{
    struct Case
    {
        const char* what;
        const char* events;
        const char* log;
    };
    // How much proof a repeated kit needs depends on who showed it. Slot 3 showing A after slot 2
    // showed B counts once two rounds agree. Slot 2 showing A straight after slot 1 showed A may
    // be slot 1's kit still playing, so agreement must last through "t" and "+50". Giving up works
    // in pairs too: two unselectable or two unanswered slots in a row settle the third, so S3 is
    // never sent in those rows.
    const Case cases[] = {
        {"each slot read, then named; the owner's kit selected again until it is named", "O i9 A i1 B i2 C i3 i9",
         "R I <O <i9 S1 R I <A <i1 S2 R I <B <i2 S3 R I <C <i3 S9 I <i9 [finished 1:A 2:B 3:C, back on 9]"},
        {"a drum slow to load shows the kit it had: the slot is read again after a pause until it has loaded",
         "O i9 O i1 t O i1 t A i1 B i2 C i3 i9",
         "R I <O <i9 S1 R I <O <i1 (t) R I <O <i1 (t) R I <A <i1 S2 R I <B <i2 S3 R I <C <i3 S9 I <i9 "
         "[finished 1:A 2:B 3:C, back on 9]"},
        {"a drum that names the slot only once it has loaded it is asked until it does",
         "O i9 O i9 t O i9 t A i1 B i2 C i3 i9",
         "R I <O <i9 S1 R I <O <i9 (t) R I <O <i9 (t) R I <A <i1 S2 R I <B <i2 S3 R I <C <i3 S9 I <i9 "
         "[finished 1:A 2:B 3:C, back on 9]"},
        {"a slot never named cannot be selected, after one more selection; two in a row tell the rest",
         "O i9 O i9 +1000 O i9 O i9 +1000 O i9 O i9 +1000 O i9 O i9 +1000 O i9 i9",
         "R I <O <i9 S1 R I <O <i9 (+1000) R I <O <i9 S1 R I <O <i9 (+1000) R I <O <i9 S2 R I <O <i9 (+1000) R I "
         "<O <i9 S2 R I <O <i9 (+1000) R I <O <i9 S9 I <i9 "
         "[finished 1:unselectable 2:unselectable 3:unselectable, back on 9, takes no selection]"},
        {"the knob turned to another kit: the slot is selected and read again at once", "O i9 D i4 A i1 B i2 C i3 i9",
         "R I <O <i9 S1 R I <D <i4 S1 R I <A <i1 S2 R I <B <i2 S3 R I <C <i3 S9 I <i9 "
         "[finished 1:A 2:B 3:C, back on 9]"},
        {"a kit an earlier slot showed is read again: another kit then is the slot's", "O i9 A i1 B i2 A i3 C i3 i9",
         "R I <O <i9 S1 R I <A <i1 S2 R I <B <i2 S3 R I <A <i3 R I <C <i3 S9 I <i9 [finished 1:A 2:B 3:C, back on 9]"},
        {"a kit an earlier slot showed counts once two reads agree", "O i9 A i1 B i2 A i3 A i3 i9",
         "R I <O <i9 S1 R I <A <i1 S2 R I <B <i2 S3 R I <A <i3 R I <A <i3 S9 I <i9 [finished 1:A 2:B 3:A, back on 9]"},
        {"two slots holding one kit: it counts once the device has had time to load",
         "O i9 A i1 A i2 t A i2 +50 A i2 C i3 i9",
         "R I <O <i9 S1 R I <A <i1 S2 R I <A <i2 (t) R I <A <i2 (+50) R I <A <i2 S3 R I <C <i3 S9 I <i9 "
         "[finished 1:A 2:A 3:C, back on 9]"},
        {"the slot played is read last: it follows another kit", "O i2 A i1 C i3 B i2 i2",
         "R I <O <i2 S1 R I <A <i1 S3 R I <C <i3 S2 R I <B <i2 S2 I <i2 [finished 1:A 2:B 3:C, back on 2]"},
        {"notices and refusals: a refused read is asked again, a notice passes by",
         "O i9 refused notice A i1 B i2 C i3 i9",
         "R I <O <i9 S1 R I <refused S1 R I <notice <A <i1 S2 R I <B <i2 S3 R I <C <i3 S9 I <i9 "
         "[finished 1:A 2:B 3:C, back on 9]"},
        {"an identity before the kit's answer is not the round's", "O i9 i1 A i1 B i2 C i3 i9",
         "R I <O <i9 S1 R I <i1 <A <i1 S2 R I <B <i2 S3 R I <C <i3 S9 I <i9 [finished 1:A 2:B 3:C, back on 9]"},
        {"a silence through a slot's retry leaves it unanswered and the reads go on; after it, the kit played is "
         "not known, so a read counts once two agree after the load wait",
         "O i9 t t B i2 +500 B i2 t t t t",
         "R I <O <i9 S1 R I (t) S1 R I (t) S2 R I <B <i2 (+500) R I <B <i2 S3 R I (t) S3 R I (t) S9 I (t) S9 I (t) "
         "[finished 1:unanswered 2:B 3:unanswered, not back]"},
        {"two slots unanswered in a row: the device stays silent, and the rest are not tried", "O i9 t t t t t t",
         "R I <O <i9 S1 R I (t) S1 R I (t) S2 R I (t) S2 R I (t) S9 I (t) S9 I (t) "
         "[finished 1:unanswered 2:unanswered 3:unanswered, not back]"},
        {"the knob turned, then the slot named at once while the kit turned to still plays: it is not the slot's",
         "O i9 D i4 D i1 t A i1 B i2 C i3 i9",
         "R I <O <i9 S1 R I <D <i4 S1 R I <D <i1 (t) R I <A <i1 S2 R I <B <i2 S3 R I <C <i3 S9 I <i9 "
         "[finished 1:A 2:B 3:C, back on 9]"},
        {"an identity without the kit's byte out of its place proves nothing either way", "O i9 i? A i1 B i2 C i3 i9",
         "R I <O <i9 S1 R I <i? <A <i1 S2 R I <B <i2 S3 R I <C <i3 S9 I <i9 [finished 1:A 2:B 3:C, back on 9]"},
        {"the kit played never told", "t t", "R I (t) R I (t) [unanswered]"},
        {"an identity that does not name the kit proves nothing", "O i?", "R I <O <i? [unprovable]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(play(c.events), c.log) << c.what;
}

// Only slot 2 is read, and it is also the slot played. K differs from E and comes with an identity
// naming 2, so one round is enough; the closing "S2 I" still selects the slot again and waits
// until it is named.
TEST(KitSlotReads, TheOwnersSlotShowsItsStoredKitBesideAnEditPlayed)
{
    // The edit E is what the device plays first; its slot, selected, shows the kit stored there.
    EXPECT_EQ(play("E i2 K i2 i2", {2}), "R I <E <i2 S2 R I <K <i2 S2 I <i2 [finished 2:K, back on 2]");
}

TEST(KitSlotReads, AStopEndsAtOnceWithNothingSent)
{
    KitSlotReads reads({1, 2}, 1, 5000);
    EXPECT_FALSE(reads.start(0).ended);
    // Only the first kit read and identity probe are out at this point; no slot has been selected
    // that would have to be undone.
    const auto stopped = reads.stop(10, Quorvel::ZEPH::StopCause::closing);
    EXPECT_TRUE(stopped.ended);
    EXPECT_TRUE(stopped.send.empty());
    EXPECT_EQ(reads.getEnding(), KitSlotReads::Ending::stopped);
}
