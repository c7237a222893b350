/*
 * Checks how kits read from the drum machine are saved to text files, read back and chosen for
 * restoring. A backup is saved into a scratch folder under a name of its own, and loading gives
 * either the backup or a Problem saying why there is none. Damaged texts go straight to fromText,
 * while load is tested with things at a path that are not small files. The later tests save many
 * files with set times, since those times and the kits inside decide which files stay and which
 * kit of a slot counts as the owner's latest. The last test compares the wording shown before kits
 * are overwritten.
 */
#include <presets/FactoryCatalogue.h>
#include <presets/KitBackup.h>

#include <gtest/gtest.h>
#include <juce_cryptography/juce_cryptography.h>

#include <functional>

#if JUCE_LINUX || JUCE_MAC
#include <sys/stat.h>
#endif

using Quorvel::Products::ZEPH::KitBackup;
using Problem = KitBackup::Problem;

namespace
{
/** Three slots' kits, each record its own bytes (all seven-bit). */
KitBackup threeKits()
{
    KitBackup backup;
    backup.inputPort = "ZEPH Drum MIDI 1";
    backup.outputPort = "ZEPH Drum MIDI 1";
    // Months count from 0 in juce::Time, so this is 4 January. The 250 milliseconds make the round
    // trip fail if the file keeps whole seconds only.
    backup.taken = juce::Time(2027, 0, 4, 6, 48, 18, 250);
    for (const int slot : {3, 37, 100})
    {
        juce::MemoryBlock record(74);
        // Byte i of a slot's record is (slot + i) modulo 128: slot 3 starts 3, 4, 5, while slot
        // 100 reaches 127 at i = 27 and goes on from 0. A mixed-up slot or a shifted byte
        // therefore shows.
        for (size_t i = 0; i < record.getSize(); ++i)
            record[i] = static_cast<char>((slot + static_cast<int>(i)) & 0x7f);
        backup.kits.push_back({slot, record});
    }
    return backup;
}

/** text with its checksum line made again, as a file edited by hand and summed again would be. */
juce::String resummed(const juce::String& text)
{
    // The sum covers everything before the checksum line, so an edit anywhere above it needs a new
    // sum to get past that check.
    const auto body = text.upToLastOccurrenceOf("checksum ", false, false);
    return body + "checksum " + juce::SHA256(body.toUTF8()).toHexString() + "\n";
}

// createTempFile only picks an unused name, so the constructor has to make the folder itself. The
// destructor removes it with all its contents, also when an ASSERT leaves the test early.
struct ScratchFolder
{
    ScratchFolder() { folder.createDirectory(); }
    ~ScratchFolder() { folder.deleteRecursively(); }
    juce::File folder = juce::File::createTempFile("kits");
};
} // namespace

TEST(KitBackup, WhatIsSavedIsReadBackByteForByte)
{
    ScratchFolder scratch;
    auto kept = threeKits();
    kept.inputPort = "ZEPH\nDrum\x1b[2J"; // a port name with a line break and a terminal escape in it
    const auto file = kept.save(scratch.folder);
    ASSERT_TRUE(file.has_value());
    EXPECT_TRUE(file->getFileName().endsWith(KitBackup::extension));
#if !JUCE_WINDOWS
    // The word struct is needed here because the function stat hides the type of the same name.
    struct stat status
    {
    };
    ASSERT_EQ(::stat(file->getFullPathName().toRawUTF8(), &status), 0);
    // st_mode also holds the file type, so the mask leaves just the permission bits: read and
    // write for the owner, nothing for group and others.
    EXPECT_EQ(status.st_mode & 0777, 0600u) << "the owner's kits are nobody else's to read";
#endif
    const auto loaded = KitBackup::load(*file);
    ASSERT_TRUE(loaded.backup.has_value()) << KitBackup::describe(loaded.problem, *file);
    EXPECT_EQ(loaded.backup->slots(), juce::Array<int>({3, 37, 100}));
    for (const auto& kit : kept.kits)
        EXPECT_EQ(loaded.backup->recordFor(kit.slot), kit.record) << kit.slot;
    // The line break and the escape character each come back as a question mark, while the
    // printable "[2J" stays. A raw line break would have split the port's line in the text.
    EXPECT_EQ(loaded.backup->inputPort, "ZEPH?Drum?[2J");
    EXPECT_EQ(loaded.backup->outputPort, kept.outputPort);
    EXPECT_EQ(loaded.backup->taken, kept.taken);
    // A slot the backup does not hold gives an empty block, not an error.
    EXPECT_TRUE(loaded.backup->recordFor(4).isEmpty());
}

TEST(KitBackup, ADamagedOrForeignFileGivesItsProblemAndNoKits)
{
    const auto sound = threeKits().toText();
    // The text of slot 3's record without its "kit 3 " prefix. Two characters stand for one byte,
    // so substring(2) drops the first byte, and putting "00" before the rest turns 03 into 00.
    const auto kitLine = sound.fromFirstOccurrenceOf("kit 3 ", false, false).upToFirstOccurrenceOf("\n", false, false);
    struct Case
    {
        const char* what;
        juce::String text;
        Problem problem;
    };
    // Cases that are not summed again can be caught by the checksum; those that are carry a
    // correct one, so the content itself must be refused. The version case keeps its old sum and
    // still expects otherVersion, which means the version has to be judged before the checksum.
    // Turning "kit 100 " into "kit 2 " gives the slots 3, 37, 2, which no longer rise.
    const Case cases[] = {
        {"cut short", sound.substring(0, sound.length() / 2), Problem::damaged},
        {"without its last line", sound.upToLastOccurrenceOf("checksum", false, false), Problem::damaged},
        {"a kit byte changed", sound.replace(kitLine, "00" + kitLine.substring(2)), Problem::damaged},
        {"another version", sound.replace("version 1", "version 2"), Problem::otherVersion},
        {"not kept kits at all", "LastUpload\nremaining 3 4\n", Problem::notKits},
        {"empty", "", Problem::notKits},
        {"a byte of eight bits, summed again", resummed(sound.replace(kitLine, "ff" + kitLine.substring(2))),
         Problem::damaged},
        {"a kit one byte short, summed again", resummed(sound.replace(kitLine, kitLine.substring(2))),
         Problem::damaged},
        {"a slot out of order, summed again", resummed(sound.replace("kit 100 ", "kit 2 ")), Problem::damaged},
        {"a slot beyond 100, summed again", resummed(sound.replace("kit 100 ", "kit 101 ")), Problem::damaged},
        {"no kits, summed again", resummed(sound.upToFirstOccurrenceOf("kit ", false, false) + "checksum \n"),
         Problem::damaged},
        {"a line that is no kit, summed again", resummed(sound.replace("kit 37 ", "tik 37 ")), Problem::damaged},
    };
    for (const auto& c : cases)
    {
        const auto loaded = KitBackup::fromText(c.text);
        EXPECT_FALSE(loaded.backup.has_value()) << c.what;
        EXPECT_EQ(loaded.problem, c.problem) << c.what;
    }
    // If resummed made a wrong checksum line, every case summed again would be refused for that
    // alone and prove nothing about its content.
    EXPECT_TRUE(KitBackup::fromText(resummed(sound)).backup.has_value()) << "the checker of the cases above";
}

TEST(KitBackup, WhatLiesAtThePathIsReadOnlyWhenItIsASmallFile)
{
    ScratchFolder scratch;
    struct Case
    {
        const char* what;
        // Puts the thing under test at the given path and tells whether that worked, so a failed
        // setup is not mistaken for a refusal by load.
        std::function<bool(const juce::File&)> make;
        Problem problem;
    };
    // Opening a pipe that has no writer can block, and /dev/zero never ends, so load has to look
    // at what a path leads to, through links too, before it reads.
    const std::vector<Case> cases
    {
        {"nothing", [](const juce::File&) { return true; }, Problem::missing},
            {"a folder", [](const juce::File& f) { return f.createDirectory().wasOk(); }, Problem::notAFile},
            {"a large file",
             [](const juce::File& f)
             { return f.replaceWithText(threeKits().toText() + juce::String::repeatedString("x", 70000)); },
             Problem::tooLarge},
#if JUCE_LINUX || JUCE_MAC
            {"a pipe", [](const juce::File& f) { return mkfifo(f.getFullPathName().toRawUTF8(), 0600) == 0; },
             Problem::notAFile},
            {"a link to a device",
             [](const juce::File& f) { return juce::File("/dev/zero").createSymbolicLink(f, true); },
             Problem::notAFile},
#endif
    };
    for (const auto& c : cases)
    {
        const auto file = scratch.folder.getChildFile(juce::String(c.what).replaceCharacter(' ', '-'));
        ASSERT_TRUE(c.make(file)) << c.what;
        const auto loaded = KitBackup::load(file);
        EXPECT_FALSE(loaded.backup.has_value()) << c.what;
        EXPECT_EQ(loaded.problem, c.problem) << c.what;
        // Whatever the problem, the message has to name the full path, so that the user knows
        // which file is meant.
        EXPECT_TRUE(KitBackup::describe(loaded.problem, file).contains(file.getFullPathName())) << c.what;
    }
}

TEST(KitBackup, TheFolderKeepsTheLatestFilesAndNoSaveTakesAnEarlierOnesPlace)
{
    ScratchFolder scratch;
    auto backup = threeKits();
    juce::Array<juce::File> saved;
    for (int i = 0; i < KitBackup::filesKept + 3; ++i)
    {
        // One second apart, so the order of the saves is also the order of the times in the files.
        backup.taken = juce::Time(2027, 0, 4, 6, 48, 18, 0) + juce::RelativeTime::seconds(i);
        const auto file = backup.save(scratch.folder);
        ASSERT_TRUE(file.has_value()) << i;
        saved.add(*file);
    }
    // The same moment again: a file of its own, beside the one of that moment.
    const auto again = backup.save(scratch.folder);
    ASSERT_TRUE(again.has_value());
    // Both saves have the same taken time, so the second must find another name instead of
    // overwriting the first.
    EXPECT_NE(*again, saved.getLast());
    EXPECT_TRUE(saved.getLast().existsAsFile());

    const auto kept = KitBackup::files(scratch.folder);
    EXPECT_EQ(kept.size(), static_cast<size_t>(KitBackup::filesKept));
    // filesKept + 3 saves and the repeated one make filesKept + 4 files, so the four oldest, 0 to
    // 3, go and number 4 is the oldest left. None of the four is held back, as newer files have
    // the same three slots.
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(saved[i].exists()) << "the oldest go first: " << i;
    EXPECT_TRUE(saved[4].existsAsFile());
    const auto owners = KitBackup::ownersLatest(scratch.folder);
    ASSERT_TRUE(owners.has_value());
    EXPECT_EQ(owners->kits.slots(), (juce::Array<int>{3, 37, 100}));
    // A folder that does not exist gives no value rather than an empty set of kits.
    EXPECT_FALSE(KitBackup::ownersLatest(scratch.folder.getChildFile("none")).has_value());
}

// Failures, resumes, restores and any number of later uploads: the owner's kit of each slot stays to be given back.
TEST(KitBackup, TheOwnersLatestKitOfEachSlotIsKeptAndChosenByWhatTheFilesHold)
{
    using Quorvel::Products::ZEPH::FactoryCatalogue::kit;
    ScratchFolder scratch;
    // Every byte is slot + version, so slot 2 holds all 2s in version 0 and all 3s in version 1,
    // which tells an older kit of a slot from a newer one.
    const auto ownersKit = [](int slot, int version)
    {
        juce::MemoryBlock record(74);
        record.fillWith(static_cast<juce::uint8>((slot + version) & 0x7f));
        return record;
    };
    const auto at = [](int seconds)
    {
        return juce::Time(2027, 0, 4, 6, 0, 0, 0) + juce::RelativeTime::seconds(seconds);
    };
    // The seconds set the time stored in the backup, whatever the order of the calls. EXPECT is
    // used because ASSERT needs a function returning void; a failed save gives an empty File.
    const auto save = [&](int seconds, std::vector<KitBackup::Kit> kits)
    {
        KitBackup backup;
        backup.inputPort = backup.outputPort = "ZEPH Drum";
        backup.taken = at(seconds);
        backup.kits = std::move(kits);
        const auto file = backup.save(scratch.folder);
        EXPECT_TRUE(file.has_value());
        return file.value_or(juce::File());
    };
    // The first upload kept slots 1 to 3; it failed, and its resume kept only slot 3 (by then the factory kit, as
    // the failed upload had stored it). Then a restore kept the factory kits of 1 and 2 it replaced.
    const auto first = save(10, {{1, ownersKit(1, 0)}, {2, ownersKit(2, 0)}, {3, ownersKit(3, 0)}});
    // These two files are newer than the first but hold factory kits only, so choosing by time
    // alone would lose the owner's kits of slots 1 to 3.
    save(20, {{3, kit(3)}});
    save(30, {{1, kit(1)}, {2, kit(2)}});
    // A file named to sort last that is no file of kept kits, and a link named so that leads nowhere.
    ASSERT_TRUE(scratch.folder.getChildFile("kits-zz.zephkits").replaceWithText("not kits"));
    ASSERT_TRUE(scratch.folder.getChildFile("nowhere").createSymbolicLink(
        scratch.folder.getChildFile("kits-zzz.zephkits"), true));

    // Neither the unreadable text nor the dangling link may stop the search or count as a source.
    auto owners = KitBackup::ownersLatest(scratch.folder);
    ASSERT_TRUE(owners.has_value());
    EXPECT_EQ(owners->kits.slots(), (juce::Array<int>{1, 2, 3}));
    for (const int slot : {1, 2, 3})
        EXPECT_EQ(owners->kits.recordFor(slot), ownersKit(slot, 0)) << slot;
    // All three kits come from the first file, which is listed once and not once for each slot.
    ASSERT_EQ(owners->from.size(), 1u);
    EXPECT_EQ(owners->from[0].first, first);

    // Later uploads keep newer kits of the owner's for slot 2, and many more files than are kept: the newest kit
    // of slot 2 is the owner's, and the first file still holds the latest of slots 1 and 3.
    save(40, {{2, ownersKit(2, 1)}});
    // More files than the folder keeps, each with nothing but a factory kit, so by age alone the
    // first file would be removed.
    for (int i = 0; i < KitBackup::filesKept + 5; ++i)
        save(50 + i, {{5, kit(5)}});
    EXPECT_TRUE(first.existsAsFile()) << "a file that holds an owner's latest kit stays";
    owners = KitBackup::ownersLatest(scratch.folder);
    ASSERT_TRUE(owners.has_value());
    EXPECT_EQ(owners->kits.recordFor(1), ownersKit(1, 0));
    EXPECT_EQ(owners->kits.recordFor(2), ownersKit(2, 1));
    EXPECT_EQ(owners->kits.recordFor(3), ownersKit(3, 0));

    // A clock that once ran ahead: a file written now is never the one that goes.
    save(100000, {{5, kit(5)}});
    // Second 1 lies before every other file's time, even the first one's 10, so removal by age
    // would pick the file just written.
    const auto now = save(1, {{6, ownersKit(6, 0)}});
    EXPECT_TRUE(now.existsAsFile());
    EXPECT_EQ(KitBackup::ownersLatest(scratch.folder)->kits.recordFor(6), ownersKit(6, 0));
}

TEST(KitBackup, TheQuestionSaysWhatIsKeptAndWhatIsLost)
{
    using Reading = Quorvel::Products::ZEPH::KitsToKeep::Reading;
    // Only the path's text matters here; the test neither creates the folder nor writes to it.
    const juce::File folder("/home/owner/settings");
    struct Case
    {
        Reading reading;
        juce::Array<int> slots;
        const char* question;
    };
    // An empty list of slots stands for all of 1 to 100, a single slot takes the singular wording,
    // and a run is given as first to last. Only a successful read promises that the kits are kept;
    // the other readings say they are lost, and all but skipped add why.
    const Case cases[] = {
        {Reading::read,
         {},
         "This replaces kits and patterns 1 to 100 on the ZEPH Drum. Their kits are kept first, in "
         "/home/owner/settings, from where kitrestore-cli --restore-kits puts them back. Their patterns cannot be "
         "read from the drum machine, and are lost."},
        {Reading::read,
         {37},
         "This replaces kit and pattern 37 on the ZEPH Drum. Its kit is kept first, in /home/owner/settings, from "
         "where kitrestore-cli --restore-kits puts it back. Its pattern cannot be read from the drum machine, and "
         "is lost."},
        {Reading::notShown,
         {1, 2},
         "This replaces kits and patterns 1 to 2 on the ZEPH Drum. What those slots hold now is lost. The ZEPH Drum "
         "did not show its kits when asked, so they cannot be kept."},
        {Reading::unanswered,
         {5},
         "This replaces kit and pattern 5 on the ZEPH Drum. What that slot holds now is lost. The ZEPH Drum did not "
         "answer when its kits were read, so it cannot be kept."},
        {Reading::notWritable,
         {5, 6},
         "This replaces kits and patterns 5 to 6 on the ZEPH Drum. What those slots hold now is lost. The settings "
         "folder /home/owner/settings cannot be written, so they cannot be kept."},
        {Reading::skipped,
         {5, 6},
         "This replaces kits and patterns 5 to 6 on the ZEPH Drum. What those slots hold "
         "now is lost."},
    };
    for (const auto& c : cases)
    {
        Quorvel::Products::ZEPH::KitsToKeep kits;
        kits.reading = c.reading;
        EXPECT_EQ(kits.uploadQuestion(c.slots, folder), c.question);
    }

    Quorvel::Products::ZEPH::KitsToKeep current;
    current.reading = Reading::read;
    const auto restore = current.restoreQuestion(threeKits(), folder.getChildFile("kits.zephkits"), folder);
    // The comparison stops before the date of reading, so its format is not fixed by this test.
    EXPECT_TRUE(restore.startsWith("This writes the kits kept in /home/owner/settings/kits.zephkits (read on "));
    EXPECT_TRUE(restore.contains("back into kit slots 3, 37, 100 of the ZEPH Drum; the patterns stay as they are. "
                                 "The kits those slots hold now are kept first, in /home/owner/settings"))
        << restore;
}
