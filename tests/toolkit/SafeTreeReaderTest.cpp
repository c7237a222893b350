#include <toolkit/SafeTreeReader.h>

#include <gtest/gtest.h>

using Quorvel::Brisk::SafeTreeReader;

namespace
{

juce::MemoryBlock streamOf(const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream(out);
    return out.getMemoryBlock();
}

juce::ValueTree sampleTree()
{
    juce::ValueTree tree("InstanceState");
    tree.setProperty("Name", "ZEPH Drum", nullptr);
    tree.setProperty("Channel", 9, nullptr);
    tree.setProperty("Flag", false, nullptr);
    tree.setProperty("Ratio", 0.25, nullptr);
    tree.setProperty("Big", juce::int64(1) << 40, nullptr);
    tree.setProperty("Blob", juce::var(juce::MemoryBlock("abc", 3)), nullptr);
    juce::ValueTree child("Child");
    child.setProperty("Empty", "", nullptr);
    tree.appendChild(child, nullptr);
    return tree;
}

} // namespace

TEST(SafeTreeReader, ReadsWhatJuceWrites)
{
    const auto tree = sampleTree();
    const auto bytes = streamOf(tree);
    const auto read = SafeTreeReader::read(bytes.getData(), bytes.getSize());
    ASSERT_TRUE(read.isValid());
    EXPECT_TRUE(read.isEquivalentTo(tree));
}

TEST(SafeTreeReader, RejectsEveryTruncation)
{
    const auto bytes = streamOf(sampleTree());
    for (size_t length = 0; length < bytes.getSize(); ++length)
        EXPECT_FALSE(SafeTreeReader::read(bytes.getData(), length).isValid()) << "length " << length;
}

TEST(SafeTreeReader, RejectsTrailingBytesAndTextFiles)
{
    auto bytes = streamOf(sampleTree());
    bytes.append("x", 1);
    EXPECT_FALSE(SafeTreeReader::isWellFormed(bytes.getData(), bytes.getSize()));

    const juce::String xml = "<?xml version=\"1.0\"?>\n<InstanceState MidiOutputDevice=\"Other\"/>\n";
    EXPECT_FALSE(SafeTreeReader::read(xml.toRawUTF8(), xml.getNumBytesAsUTF8()).isValid());
}

TEST(SafeTreeReader, RejectsCountsLargerThanTheData)
{
    // Type "T", then a property count of 0x7FFFFFFF: JUCE's reader would try to loop that often.
    const juce::uint8 hugeProperties[] = {'T', 0, 4, 0xFF, 0xFF, 0xFF, 0x7F, 0};
    EXPECT_FALSE(SafeTreeReader::isWellFormed(hugeProperties, sizeof(hugeProperties)));

    // No properties, then 2^30 children: JUCE's reader would reserve room for all of them first.
    const juce::uint8 hugeChildren[] = {'T', 0, 0, 4, 0x00, 0x00, 0x00, 0x40};
    EXPECT_FALSE(SafeTreeReader::isWellFormed(hugeChildren, sizeof(hugeChildren)));

    // A string value that claims more bytes than there are.
    const juce::uint8 longString[] = {'T', 0, 1, 1, 'p', 0, 2, 0x10, 0x00, 5, 'a', 0, 0};
    EXPECT_FALSE(SafeTreeReader::isWellFormed(longString, sizeof(longString)));
}

TEST(SafeTreeReader, RejectsValuesWhoseSizeDisagreesWithTheirMarker)
{
    // Property "p" holding an int whose length says 3 instead of 5.
    const juce::uint8 shortInt[] = {'T', 0, 1, 1, 'p', 0, 1, 3, 1, 0, 0, 0};
    EXPECT_FALSE(SafeTreeReader::isWellFormed(shortInt, sizeof(shortInt)));

    // A string with a terminator inside its text.
    const juce::uint8 earlyTerminator[] = {'T', 0, 1, 1, 'p', 0, 1, 4, 5, 'a', 0, 0, 0};
    EXPECT_FALSE(SafeTreeReader::isWellFormed(earlyTerminator, sizeof(earlyTerminator)));
}

TEST(SafeTreeReader, RejectsDeepNesting)
{
    juce::ValueTree root("Root");
    auto node = root;
    for (int depth = 0; depth < SafeTreeReader::maximumDepth + 2; ++depth)
    {
        juce::ValueTree child("N");
        node.appendChild(child, nullptr);
        node = child;
    }
    const auto bytes = streamOf(root);
    EXPECT_FALSE(SafeTreeReader::isWellFormed(bytes.getData(), bytes.getSize()));
}

TEST(SafeTreeReader, SurvivesSeededRandomAndMutatedInput)
{
    juce::Random random(20261214);
    const auto valid = streamOf(sampleTree());

    for (int round = 0; round < 3000; ++round)
    {
        juce::MemoryBlock bytes;
        if (round % 2 == 0)
        {
            bytes.setSize(static_cast<size_t>(random.nextInt(200)) + 1);
            random.fillBitsRandomly(bytes.getData(), bytes.getSize());
        }
        else
        {
            bytes = valid;
            for (int flips = random.nextInt(4) + 1; --flips >= 0;)
                bytes[static_cast<size_t>(random.nextInt(static_cast<int>(bytes.getSize())))] =
                    static_cast<char>(random.nextInt(256));
        }

        const auto tree = SafeTreeReader::read(bytes.getData(), bytes.getSize());
        if (tree.isValid())
        {
            const auto rewritten = streamOf(tree);
            EXPECT_TRUE(SafeTreeReader::isWellFormed(rewritten.getData(), rewritten.getSize()));
        }
    }
}
