#include <presets/UploadRecord.h>

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

using Quorvel::Products::ZEPH::UploadRecord;
using Quorvel::Products::ZEPH::UploadResult;

namespace
{

UploadResult failedAt(int preset, UploadResult::Exchange exchange, int block, juce::Array<int> stored)
{
    auto result = UploadResult::failure(preset, exchange, block);
    result.storedPresets = std::move(stored);
    return result;
}

juce::Array<int> range(int first, int last)
{
    juce::Array<int> presets;
    for (int n = first; n <= last; ++n)
        presets.add(n);
    return presets;
}

} // namespace

TEST(UploadRecord, KeepsWhereAFailedUploadStoppedAndWhatIsLeft)
{
    const juce::TemporaryFile file;
    const auto record = UploadRecord::fromResult(failedAt(41, UploadResult::Exchange::patternBlock, 5, range(1, 40)),
                                                 {}, "ZEPH Drum", "ZEPH Drum MIDI 1");
    ASSERT_TRUE(record.has_value());
    ASSERT_TRUE(record->save(file.getFile()));

    const auto loaded = UploadRecord::load(file.getFile());
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->failedPreset, 41);
    EXPECT_EQ(loaded->failedExchange, UploadResult::Exchange::patternBlock);
    EXPECT_EQ(loaded->failedBlock, 5);
    EXPECT_EQ(loaded->storedPresets, range(1, 40));
    EXPECT_EQ(loaded->remainingPresets, range(41, 100));
    EXPECT_EQ(loaded->outputPort, "ZEPH Drum MIDI 1");
    EXPECT_EQ(loaded->time.toMilliseconds(), record->time.toMilliseconds());
    EXPECT_EQ(loaded->describe(), "Stopped at preset 41 of 100 (pattern block 5 was not confirmed).");

    // A chosen set leaves only its own presets to do.
    const auto chosen =
        UploadRecord::fromResult(failedAt(7, UploadResult::Exchange::kitWrite, -1, {3}), {3, 7, 50}, {}, {});
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->remainingPresets, (juce::Array<int>{7, 50}));
    EXPECT_EQ(chosen->describe(), "Stopped at preset 7 of 3 (the kit write was not confirmed).");

    UploadResult success;
    success.succeeded = true;
    EXPECT_FALSE(UploadRecord::fromResult(success, {}, {}, {}).has_value());
}

TEST(UploadRecord, ASuccessThatStoresWhatWasLeftClearsIt)
{
    const juce::TemporaryFile file;
    ASSERT_TRUE(UploadRecord::fromResult(failedAt(41, UploadResult::Exchange::modality, -1, range(1, 40)), {}, {}, {})
                    ->save(file.getFile()));
    EXPECT_FALSE(UploadRecord::clearIfCovered(file.getFile(), range(41, 99))); // one still missing
    EXPECT_TRUE(file.getFile().existsAsFile());
    EXPECT_TRUE(UploadRecord::clearIfCovered(file.getFile(), range(41, 100)));
    EXPECT_FALSE(file.getFile().existsAsFile());
}

TEST(UploadRecord, MalformedOrForeignContentIsNoRecord)
{
    const juce::TemporaryFile file;
    ASSERT_TRUE(UploadRecord::fromResult(failedAt(41, UploadResult::Exchange::kitWrite, -1, range(1, 40)), {}, {}, {})
                    ->save(file.getFile()));
    juce::MemoryBlock good;
    ASSERT_TRUE(file.getFile().loadFileAsData(good));

    auto withProperty = [](const juce::Identifier& name, const juce::var& value)
    {
        juce::ValueTree tree("LastUpload");
        tree.setProperty("FailedPreset", 41, nullptr);
        tree.setProperty("Exchange", "kitWrite", nullptr);
        tree.setProperty("Stored", "1 2", nullptr);
        tree.setProperty("Remaining", "41 42", nullptr);
        tree.setProperty(name, value, nullptr);
        juce::MemoryOutputStream out;
        tree.writeToStream(out);
        return out.getMemoryBlock();
    };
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
        {"remaining not starting at the failed preset", withProperty("Remaining", "42 43")},
        {"words among the presets", withProperty("Stored", "1 two")},
        {"a huge number", withProperty("Remaining", "41 99999999999999999999")},
        {"stored and remaining at once", withProperty("Stored", "41")},
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(file.getFile().replaceWithData(c.bytes.getData(), c.bytes.getSize()) || c.bytes.isEmpty());
        EXPECT_FALSE(UploadRecord::load(file.getFile()).has_value()) << c.what;
    }
    EXPECT_FALSE(UploadRecord::load(file.getFile().getSiblingFile("missing")).has_value());

    // The same tree with none of the faults is a record: the cases fail for their fault alone.
    const auto sound = withProperty("InputPort", "ZEPH Drum");
    ASSERT_TRUE(file.getFile().replaceWithData(sound.getData(), sound.getSize()));
    EXPECT_TRUE(UploadRecord::load(file.getFile()).has_value());
}
