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

TEST(SafeTreeReader, RejectsRepeatedNamesAndValueKindsThePlainTreesNeverHold)
{
    // Two properties both named "x", each an empty binary value: JUCE then compares a null pointer.
    const juce::uint8 repeated[] = {0x41, 0x00, 0x01, 0x02, 0x78, 0x00, 0x01, 0x01,
                                    0x08, 0x78, 0x00, 0x01, 0x01, 0x08, 0x00};
    EXPECT_FALSE(SafeTreeReader::isWellFormed(repeated, sizeof(repeated)));
    EXPECT_FALSE(SafeTreeReader::read(repeated, sizeof(repeated)).isValid());

    // The same name twice with plain values is refused as well.
    const juce::uint8 repeatedInts[] = {'T', 0, 1, 2, 'p', 0, 1, 5, 1, 1, 0, 0, 0, 'p', 0, 1, 5, 1, 2, 0, 0, 0, 0};
    EXPECT_FALSE(SafeTreeReader::isWellFormed(repeatedInts, sizeof(repeatedInts)));

    // Binary and 64-bit values are fine for JUCE's trees in general, but never part of settings or state.
    const auto general = streamOf(sampleTree());
    EXPECT_TRUE(SafeTreeReader::isWellFormed(general.getData(), general.getSize()));
    EXPECT_FALSE(SafeTreeReader::isWellFormed(general.getData(), general.getSize(), SafeTreeReader::Values::plain));

    juce::ValueTree plain("InstanceState");
    plain.setProperty("Name", "ZEPH Drum", nullptr);
    plain.setProperty("Channel", 9, nullptr);
    plain.setProperty("Ratio", 0.5, nullptr);
    plain.setProperty("Flag", true, nullptr);
    const auto plainBytes = streamOf(plain);
    EXPECT_TRUE(
        SafeTreeReader::read(plainBytes.getData(), plainBytes.getSize(), SafeTreeReader::Values::plain).isValid());
}

TEST(SafeTreeReader, ManyPropertiesOrNodesAreRefusedBeforeJuceReadsThem)
{
    // JUCE's property set searches names one by one: 205,000 distinct names under the 1 MiB cap took half a
    // minute to read. Anything past the cap is refused by the structure check, which reads each byte once.
    juce::ValueTree wide("InstanceState");
    for (int i = 0; i <= SafeTreeReader::maximumProperties; ++i)
        wide.setProperty("p" + juce::String(i), i, nullptr);
    const auto wideBytes = streamOf(wide);
    EXPECT_FALSE(SafeTreeReader::isWellFormed(wideBytes.getData(), wideBytes.getSize()));
    wide.removeProperty("p0", nullptr);
    const auto atTheCap = streamOf(wide);
    EXPECT_TRUE(SafeTreeReader::isWellFormed(atTheCap.getData(), atTheCap.getSize()));

    // The file that stalled start-up: 205,000 names, each a one-byte int, written by hand (JUCE itself would take
    // as long to build it as to read it).
    juce::MemoryOutputStream huge;
    huge.write("InstanceState", 14);
    huge.writeCompressedInt(205000);
    for (int i = 0; i < 205000; ++i)
    {
        const auto name = juce::String::toHexString(i);
        huge.write(name.toRawUTF8(), name.getNumBytesAsUTF8() + 1);
        huge.writeCompressedInt(5);
        huge.writeByte(1);
        huge.writeInt(i);
    }
    huge.writeCompressedInt(0);
    EXPECT_FALSE(SafeTreeReader::read(huge.getData(), huge.getDataSize()).isValid());

    juce::ValueTree deep("Root");
    for (int i = 0; i < SafeTreeReader::maximumNodes; ++i)
        deep.appendChild(juce::ValueTree("N"), nullptr);
    const auto manyNodes = streamOf(deep);
    EXPECT_FALSE(SafeTreeReader::isWellFormed(manyNodes.getData(), manyNodes.getSize()));
}

TEST(SafeTreeReader, NumbersAndTextAreTakenOnlyInTheirOwnKind)
{
    juce::ValueTree tree("InstanceState");
    tree.setProperty("Huge", 1e300, nullptr);
    tree.setProperty("NotANumber", std::nan(""), nullptr);
    tree.setProperty("Nine", 9, nullptr);
    tree.setProperty("Name", "ZEPH Drum", nullptr);
    tree.setProperty("NameAsNumber", std::nan(""), nullptr);

    EXPECT_EQ(SafeTreeReader::number(tree, "Huge", 0, 15, -1), 15);
    EXPECT_EQ(SafeTreeReader::number(tree, "NotANumber", 0, 15, -1), -1);
    EXPECT_EQ(SafeTreeReader::number(tree, "Nine", 0, 15, -1), 9);
    EXPECT_EQ(SafeTreeReader::number(tree, "Name", 0, 15, -1), -1);
    EXPECT_EQ(SafeTreeReader::number(tree, "Absent", 0, 15, -1), -1);
    EXPECT_EQ(SafeTreeReader::text(tree, "Name", "x"), "ZEPH Drum");
    EXPECT_EQ(SafeTreeReader::text(tree, "NameAsNumber", "x"), "x");
    EXPECT_EQ(SafeTreeReader::text(tree, "Nine", "x"), "x");
}
