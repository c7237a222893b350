/*
 * Checks that writeTreeFile, besides storing the tree, deletes a stale temporary of its own target
 * and leaves another file's temporary alone.
 */
#include <toolkit/TreeFile.h>

#include <gtest/gtest.h>

TEST(TreeFile, AWriteClearsWhatAnEarlierWriteCutShortLeftBeside)
{
    // Used only for a unique unused path, which the test then makes a folder.
    const juce::TemporaryFile scratch;
    const auto folder = scratch.getFile();
    ASSERT_TRUE(folder.createDirectory());
    const auto file = folder.getChildFile("LastUpload.state");
    // What juce::TemporaryFile names a write's temporary, left by a program killed in the middle of a write.
    const auto leftover = folder.getChildFile("LastUpload_temp51f2a09c.state");
    const auto otherFiles = folder.getChildFile("Settings_temp51f2a09c.xml");
    ASSERT_TRUE(leftover.replaceWithText("half a record"));
    ASSERT_TRUE(otherFiles.replaceWithText("another file's"));

    juce::ValueTree tree("LastUpload");
    tree.setProperty("FailedPreset", 41, nullptr);
    ASSERT_TRUE(Quorvel::Brisk::writeTreeFile(tree, file));

    EXPECT_FALSE(leftover.exists());
    EXPECT_TRUE(otherFiles.exists());
    const auto written = folder.findChildFiles(juce::File::findFiles, false, "*");
    // The two are LastUpload.state and the Settings temporary, so the write left no temporary of
    // its own.
    EXPECT_EQ(written.size(), 2) << folder.getFullPathName();
    EXPECT_TRUE(folder.deleteRecursively());
}
