/*
 * Checks the record that carries an upload's progress from one run to the next through a file. A
 * record is driven the way an upload would drive it: begin with the chosen presets, confirm for
 * each one stored, end with the result, then save. The tests load the file again and compare what
 * remains and how the record words it. Other tests feed load damaged content, tell an absent
 * record from an unreadable one, compare port names, and follow the flag for an upload that was
 * cut off. State passes between steps through temporary files, so within a test the order of saves
 * and loads matters.
 */
#include <presets/UploadRecord.h>

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

using Quorvel::Products::ZEPH::UploadRecord;
using Quorvel::Products::ZEPH::UploadResult;
using Quorvel::ZEPH::StopCause;

namespace
{

// Builds a failure and then replaces its stored list, which failure itself does not take as an
// argument.
UploadResult failedAt(int preset, UploadResult::Exchange exchange, int block, juce::Array<int> stored)
{
    auto result = UploadResult::failure(preset, exchange, block);
    result.storedPresets = std::move(stored);
    return result;
}

// Both ends are included, so range(41, 100) holds 60 presets; a first above last gives an empty
// array.
juce::Array<int> range(int first, int last)
{
    juce::Array<int> presets;
    for (int n = first; n <= last; ++n)
        presets.add(n);
    return presets;
}

} // namespace

// Each step is an upload: the presets it was asked for (empty: all 100), those the device confirmed, and how it
// ended (or "crash": the program died without a word). After each, the record on file holds what is still to
// store and tells the whole story.
TEST(UploadRecord, AJournalOfWhatIsStillToStoreThroughRunAfterRun)
{
    using Exchange = UploadResult::Exchange;
    // One upload and what the file must show after it. The loop passes chosen to begin and
    // confirmed to confirm, then checks the loaded record against remaining and text.
    struct Run
    {
        juce::Array<int> chosen, confirmed;
        std::function<UploadResult()> end; // empty: the program died without a word
        // Expected after the save. Empty means that no file may be left at all.
        juce::Array<int> remaining;
        // The expected wording; null skips that check for the run.
        const char* text;
    };
    // Returns a maker of the result rather than the result, so that a run can also have none. The
    // optional more edits the finished failure, for instance to turn its ending into refused.
    auto failure = [](int preset, Exchange exchange, int block, std::function<void(UploadResult&)> more = {})
    {
        // Captures by copy: the maker is called from the loop long after these parameters are
        // gone.
        return [=]
        {
            auto result = UploadResult::failure(preset, exchange, block);
            if (more)
                more(result);
            return result;
        };
    };
    // Leaves storedPresets empty here; the loop fills it from the run's confirmed list.
    auto success = []
    {
        UploadResult result;
        result.ending = UploadResult::Ending::succeeded;
        return result;
    };
    // The presets chosen by the third run: 5 and 41 to 100, 61 in all, just what the second run
    // left to store.
    juce::Array<int> resumeAfterTwo{5};
    resumeAfterTwo.addArray(range(41, 100));
    juce::Array<int> fiveAndFortyOneOn{5};
    fiveAndFortyOneOn.addArray(range(41, 100));
    // Confirming these 20 of the 61 chosen presets leaves 60 to 100, where the third run fails.
    juce::Array<int> fiveAnd41To59{5};
    fiveAnd41To59.addArray(range(41, 59));

    // The runs of a sequence build on each other through one file. In the first, run 1 stores 1 to
    // 40 and leaves 41 to 100. Run 2 chooses only 5 and confirms nothing, so 5 goes from stored
    // back to remaining while 41 to 100 stay: 5, 41 to 100.
    const struct Sequence
    {
        const char* what;
        std::vector<Run> runs;
    } sequences[] = {
        {"fail, fail elsewhere, resume that fails, resume",
         {
             {{},
              range(1, 40),
              failure(41, Exchange::patternBlock, 5),
              range(41, 100),
              "Stopped at preset 41: the ZEPH Drum did not confirm pattern block 5. Presets 1 to 40 are stored; 41 "
              "to 100 remain."},
             {{5},
              {},
              failure(5, Exchange::kitWrite, -1, [](UploadResult& r) { r.ending = UploadResult::Ending::refused; }),
              fiveAndFortyOneOn,
              "Stopped at preset 5: the ZEPH Drum refused the kit write. Presets 1 to 4, 6 to 40 are stored; 5, 41 "
              "to 100 remain."},
             {resumeAfterTwo, fiveAnd41To59, failure(60, Exchange::closingModality, -1), range(60, 100),
              "Stopped at preset 60: the ZEPH Drum did not confirm the modality request. Presets 1 to 59 are stored; "
              "60 to 100 remain."},
             {range(60, 100), range(60, 100), success, {}, nullptr},
         }},
        {"a partial success leaves the rest",
         {
             {{}, range(1, 40), failure(41, Exchange::kitWrite, -1), range(41, 100), nullptr},
             {{5}, {5}, success, range(41, 100), "Presets 1 to 40 are stored; 41 to 100 remain."},
             {range(41, 100), range(41, 100), success, {}, nullptr},
         }},
        {"a crash, then a resume",
         {
             {{},
              range(1, 6),
              {},
              range(7, 100),
              "The upload was cut short before it could say where. Presets 1 to 6 are stored; 7 to 100 remain."},
             {range(7, 100), range(7, 100), success, {}, nullptr},
         }},
        {"the ways an upload stops",
         {
             {{},
              range(1, 6),
              failure(7, Exchange::none, -1, [](UploadResult& r) { r.ending = UploadResult::Ending::stopped; }),
              range(7, 100),
              "Stopped at preset 7 by closing the window. Presets 1 to 6 are stored; 7 to 100 remain."},
             {range(7, 100),
              {},
              failure(7, Exchange::none, -1,
                      [](UploadResult& r)
                      {
                          r.ending = UploadResult::Ending::stopped;
                          // The run before this one sets no cause and expects the wording about
                          // closing the window; naming the cause here is what changes the text.
                          r.stopCause = StopCause::ctrlC;
                      }),
              range(7, 100),
              "Stopped at preset 7 by Ctrl-C. Presets 1 to 6 are stored; 7 to 100 remain."},
             {range(7, 100),
              {},
              failure(7, Exchange::none, -1,
                      [](UploadResult& r)
                      {
                          r.ending = UploadResult::Ending::stopped;
                          r.stopCause = StopCause::terminationSignal;
                      }),
              range(7, 100),
              "Stopped at preset 7 by a termination signal. Presets 1 to 6 are stored; 7 to 100 remain."},
             {range(7, 100),
              {},
              failure(7, Exchange::patternBlock, 2,
                      [](UploadResult& r) { r.ending = UploadResult::Ending::portsGone; }),
              range(7, 100),
              "Stopped at preset 7: the ZEPH Drum's MIDI ports went away. Presets 1 to 6 are stored; 7 to 100 "
              "remain."},
             {range(7, 100),
              {},
              failure(7, Exchange::patternBlock, 12,
                      [](UploadResult& r) { r.ending = UploadResult::Ending::driverStalled; }),
              range(7, 100),
              "Stopped at preset 7: the MIDI driver stopped taking messages. Unplug the ZEPH Drum, plug it in "
              "again, then resume. Presets 1 to 6 are stored; 7 to 100 remain."},
             {{100},
              {},
              failure(100, Exchange::patternBlock, 12,
                      [](UploadResult& r) { r.ending = UploadResult::Ending::silentAfterFailure; }),
              range(7, 100),
              "Stopped at preset 100: the ZEPH Drum did not confirm pattern block 12 and did not "
              "answer again. Presets 1 to 6 are stored; 7 to 100 remain."},
         }},
    };
    for (const auto& sequence : sequences)
    {
        // A new path for each sequence, so its first run finds no record and nothing leaks in from
        // the sequence before.
        const juce::TemporaryFile file;
        for (size_t i = 0; i < sequence.runs.size(); ++i)
        {
            const auto& run = sequence.runs[i];
            SCOPED_TRACE(std::string(sequence.what) + ", run " + std::to_string(i + 1));
            // Starts from what the previous run saved. This is how presets outside the current
            // choice stay on record: after a run on 5 alone, 41 to 100 are still remaining.
            auto record = UploadRecord::load(file.getFile()).value_or(UploadRecord());
            record.begin(run.chosen, "ZEPH Drum", "ZEPH Drum");
            for (const int n : run.confirmed)
                record.confirm(n);
            // A run without a maker skips end, so the record is saved as begin and confirm left
            // it, as after a crash.
            if (run.end)
            {
                auto result = run.end();
                // Keeps the result in step with the confirm calls above, so both tell the record
                // the same stored presets.
                result.storedPresets = run.confirmed;
                record.end(result);
            }
            // Must report success even when nothing remains and the outcome is that no file
            // exists.
            ASSERT_TRUE(record.save(file.getFile()));

            // A sorted copy, since the run is const and the loaded list is expected in ascending
            // order.
            auto remaining = run.remaining;
            remaining.sort();
            const auto loaded = UploadRecord::load(file.getFile());
            if (remaining.isEmpty())
            {
                EXPECT_FALSE(file.getFile().exists()); // nothing left to store: nothing to resume
                continue;
            }
            // Ends the test here if nothing was loaded, because the lines below dereference the
            // optional.
            ASSERT_TRUE(loaded.has_value());
            EXPECT_EQ(loaded->remainingPresets, remaining);
            if (run.text != nullptr && *run.text != 0)
                EXPECT_EQ(loaded->describe(), run.text);
        }
    }
}

TEST(UploadRecord, ASaveThatCannotBeWrittenSaysSo)
{
    // Where the settings folder should be there is a file: nothing can be written below it.
    const juce::TemporaryFile blocker;
    ASSERT_TRUE(blocker.getFile().replaceWithText("not a folder"));
    UploadRecord record;
    // No chosen presets means all 100, so there is something left to store and the save has to
    // attempt a write.
    record.begin({}, {}, {});
    EXPECT_FALSE(record.save(blocker.getFile().getChildFile(UploadRecord::fileName)));
}

TEST(UploadRecord, MalformedOrForeignContentIsNoRecord)
{
    const juce::TemporaryFile file;
    UploadRecord written;
    written.begin({}, {}, {});
    // Leaves 41 to 100 remaining, so the save below produces a file whose bytes can then be cut in
    // half.
    written.end(failedAt(41, UploadResult::Exchange::kitWrite, -1, range(1, 40)));
    ASSERT_TRUE(written.save(file.getFile()));
    juce::MemoryBlock good;
    ASSERT_TRUE(file.getFile().loadFileAsData(good));

    // Serialises a tree that is sound except for the one property passed in. A name already set is
    // replaced, and a new one such as InputPort is added.
    auto withProperty = [](const juce::Identifier& name, const juce::var& value)
    {
        juce::ValueTree tree("LastUpload");
        tree.setProperty("FailedPreset", 41, nullptr);
        tree.setProperty("Exchange", "kitWrite", nullptr);
        tree.setProperty("Stored", "1 2", nullptr);
        tree.setProperty("Remaining", "41 42", nullptr);
        // Has to come after the others, or the defaults would overwrite the fault being tested.
        tree.setProperty(name, value, nullptr);
        juce::MemoryOutputStream out;
        tree.writeToStream(out);
        return out.getMemoryBlock();
    };
    // Each entry spoils one thing. Stored "41" clashes with the default Remaining "41 42", and the
    // 20-digit number is beyond even a 64-bit integer.
    const struct
    {
        const char* what;
        juce::MemoryBlock bytes;
    } cases[] = {
        {"cut in half", juce::MemoryBlock(good.getData(), good.getSize() / 2)},
        {"text", juce::MemoryBlock("Settings", 8)},
        {"empty", juce::MemoryBlock()},
        {"a preset out of range", withProperty("FailedPreset", 101)},
        {"an unknown exchange", withProperty("Exchange", "format disk")},
        {"remaining out of order", withProperty("Remaining", "42 41")},
        {"nothing remaining", withProperty("Remaining", "")},
        {"an unknown cause", withProperty("Cause", "format disk")},
        {"words among the presets", withProperty("Stored", "1 two")},
        {"a huge number", withProperty("Remaining", "41 99999999999999999999")},
        {"stored and remaining at once", withProperty("Stored", "41")},
    };
    for (const auto& c : cases)
    {
        // An empty block passes whatever the write returns, so that case still reaches the load
        // below.
        ASSERT_TRUE(file.getFile().replaceWithData(c.bytes.getData(), c.bytes.getSize()) || c.bytes.isEmpty());
        EXPECT_FALSE(UploadRecord::load(file.getFile()).has_value()) << c.what;
    }
    EXPECT_FALSE(UploadRecord::load(file.getFile().getSiblingFile("missing")).has_value());

    // The same tree with none of the faults is a record: the cases fail for their fault alone.
    const auto sound = withProperty("InputPort", "ZEPH Drum");
    ASSERT_TRUE(file.getFile().replaceWithData(sound.getData(), sound.getSize()));
    EXPECT_TRUE(UploadRecord::load(file.getFile()).has_value());
}

// Two questions are asked of each place: does it load, and is it unreadable. Nothing there gives
// no to both, a sound record loads, and anything else is unreadable.
TEST(UploadRecord, WhatLiesInTheRecordsPlaceIsToldApartFromNoRecord)
{
    const juce::TemporaryFile scratch;
    const auto folder = scratch.getFile();
    ASSERT_TRUE(folder.createDirectory());
    UploadRecord sound;
    // Presets 3 and 4 remain, so saving this record leaves a file behind.
    sound.begin({3, 4}, "ZEPH Drum", "ZEPH Drum");
    struct Case
    {
        const char* what;
        // Puts the case's content in place. A failed assertion inside it leaves only the lambda,
        // and the test goes on to the checks.
        std::function<void(const juce::File&)> make;
        bool unreadable;
    };
    const std::vector<Case> cases{
        {"nothing", [](const juce::File&) {}, false},
        {"a sound record", [&](const juce::File& f) { ASSERT_TRUE(sound.save(f)); }, false},
        {"garbage", [](const juce::File& f) { ASSERT_TRUE(f.replaceWithText("LastUpload garbage")); }, true},
        {"an empty file", [](const juce::File& f) { ASSERT_TRUE(f.create()); }, true},
        {"a folder", [](const juce::File& f) { ASSERT_TRUE(f.createDirectory()); }, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case gets its own name, such as "a-sound-record", so none meets what another left
        // behind.
        const auto file = folder.getChildFile(juce::String(c.what).replaceCharacter(' ', '-'));
        c.make(file);
        EXPECT_EQ(UploadRecord::isUnreadable(file), c.unreadable);
        EXPECT_EQ(UploadRecord::load(file).has_value(), juce::String(c.what) == "a sound record");
    }
    // The folder still holds the cases' files, so it has to be removed with its contents.
    EXPECT_TRUE(folder.deleteRecursively());
}

// A resume goes on the ports its record was made on: one rule for the window and the command line.
TEST(UploadRecord, AResumeOnOtherPortsIsToldByBothPortsWhateverTheirLetterCase)
{
    struct Case
    {
        const char* recordedInput;
        const char* recordedOutput;
        const char* input;
        const char* output;
        // True when either port differs from the recorded one by more than letter case.
        bool other;
    };
    const Case cases[] = {
        {"ZEPH Drum", "ZEPH Drum", "ZEPH Drum", "ZEPH Drum", false},
        {"ZEPH Drum", "ZEPH Drum", "zeph drum", "ZEPH DRUM", false},
        {"Drum A", "Drum A", "Drum B", "Drum A", true},
        {"Drum A", "Drum A", "Drum A", "Drum B", true},
        {"", "", "Drum B", "Drum B", false}, // a record that names no ports cannot tell
    };
    for (const auto& c : cases)
    {
        UploadRecord record;
        record.begin({41}, c.recordedInput, c.recordedOutput);
        EXPECT_EQ(record.ranOnOtherPorts(c.input, c.output), c.other)
            << c.recordedInput << "/" << c.recordedOutput << " -> " << c.input << "/" << c.output;
    }
    UploadRecord record;
    // Four different names, so that a swapped input and output, or old and new, would show in the
    // sentence.
    record.begin({41}, "Drum A", "Drum A out");
    EXPECT_EQ(record.describeOtherPorts("Drum B", "Drum B out"),
              "The last upload ran on \"Drum A\" and \"Drum A out\"; this ZEPH Drum is on \"Drum B\" and \"Drum B "
              "out\", and may be another one.");
}

// An upload under way is left so on file until it ends; told once as cut off, the record says so, and a new
// upload starts untold again.
TEST(UploadRecord, AnUploadLeftUnderWayIsToldAsCutOffOnce)
{
    const juce::TemporaryFile temporary;
    const auto file = temporary.getFile();

    UploadRecord record;
    record.begin({3, 4}, "ZEPH Drum", "ZEPH Drum");
    EXPECT_TRUE(record.leftUnderWay());
    // Set by the caller, not by asking leftUnderWay, and saved so that the next load knows it was
    // told.
    record.cutOffTold = true;
    ASSERT_TRUE(record.save(file));
    auto loaded = UploadRecord::load(file);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_TRUE(loaded->cutOffTold);
    EXPECT_FALSE(loaded->leftUnderWay()) << "told once";

    // Begins on the loaded record, whose flag is still set; leftUnderWay can turn true again only
    // if begin clears that.
    loaded->begin({5}, "ZEPH Drum", "ZEPH Drum");
    EXPECT_TRUE(loaded->leftUnderWay()) << "a new upload, not told yet";
    // Now the answer is false because the upload has ended, not because it was told.
    loaded->end(UploadResult::stop(5, StopCause::ctrlC));
    EXPECT_FALSE(loaded->leftUnderWay()) << "it ended with a word";
}
