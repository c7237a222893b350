/*
 * Sets up folders and files with modes wider than they should have, passes them through
 * keepToOwner, append and writeTreeFile, and reads the permission bits back to see that only the
 * owner's are left. A second check gives isOthers folders of differing modes. All of it rests on
 * POSIX modes, so on Windows nothing here is built.
 */
#include <toolkit/BoundedFile.h>
#include <toolkit/OwnerOnly.h>
#include <toolkit/TreeFile.h>

#include <gtest/gtest.h>

#if !JUCE_WINDOWS
#include <sys/stat.h>

namespace OwnerOnly = Quorvel::Brisk::OwnerOnly;

namespace
{
// Uses lstat, so a link would be measured itself and not what it points to. A failed call gives
// -1, which no masked mode can equal, so a missing file fails the comparison.
int modeOf(const juce::File& file)
{
    struct stat status
    {
    };
    return ::lstat(file.getFullPathName().toRawUTF8(), &status) == 0 ? static_cast<int>(status.st_mode & 0777) : -1;
}
} // namespace

// What the program keeps is the owner's alone, however open the umask made it, and nothing is changed through a
// link.
TEST(OwnerOnly, FilesAndFoldersTheProgramWritesAreTheOwnersAlone)
{
    const juce::TemporaryFile scratch;
    const auto folder = scratch.getFile();
    ASSERT_TRUE(folder.createDirectory());
    ::chmod(folder.getFullPathName().toRawUTF8(), 0755);
    EXPECT_TRUE(OwnerOnly::keepToOwner(folder));
    EXPECT_EQ(modeOf(folder), 0700);

    const auto log = folder.getChildFile("Kitrestore.log");
    ASSERT_TRUE(log.replaceWithText("an older version's log\n"));
    ::chmod(log.getFullPathName().toRawUTF8(), 0644);
    // The log already exists with 0644, so append has to narrow a file it did not create.
    ASSERT_TRUE(Quorvel::Brisk::BoundedFile::append(log, "a new entry\n"));
    EXPECT_EQ(modeOf(log), 0600) << "an appended log";
    const auto fresh = folder.getChildFile("fresh.log");
    ASSERT_TRUE(Quorvel::Brisk::BoundedFile::append(fresh, "first\n"));
    EXPECT_EQ(modeOf(fresh), 0600) << "a log begun";
    const auto tree = folder.getChildFile("Settings.xml");
    ASSERT_TRUE(Quorvel::Brisk::writeTreeFile(juce::ValueTree("Settings"), tree));
    EXPECT_EQ(modeOf(tree), 0600) << "a settings tree";

    const auto target = folder.getChildFile("elsewhere");
    ASSERT_TRUE(target.replaceWithText("not the program's"));
    ::chmod(target.getFullPathName().toRawUTF8(), 0644);
    const auto link = folder.getChildFile("link");
    ASSERT_TRUE(target.createSymbolicLink(link, true));
    EXPECT_FALSE(OwnerOnly::keepToOwner(link));
    // The mode is read from the target, as a chmod that went through the link would show up there.
    EXPECT_EQ(modeOf(target), 0644);
}

TEST(OwnerOnly, AFolderOthersMayWriteInIsNotTheOwnersOwn)
{
    const juce::TemporaryFile scratch;
    const auto folder = scratch.getFile();
    ASSERT_TRUE(folder.createDirectory());
    ::chmod(folder.getFullPathName().toRawUTF8(), 0700);
    EXPECT_FALSE(OwnerOnly::isOthers(folder));
    ::chmod(folder.getFullPathName().toRawUTF8(), 0777);
    // Writing by the group alone is enough: 0777 lets group and others write, 0775 only the group,
    // and both count as others'.
    EXPECT_TRUE(OwnerOnly::isOthers(folder));
    ::chmod(folder.getFullPathName().toRawUTF8(), 0775);
    EXPECT_TRUE(OwnerOnly::isOthers(folder));
    EXPECT_TRUE(OwnerOnly::isOthers(juce::File("/tmp"))) << "a shared folder";
    EXPECT_FALSE(OwnerOnly::isOthers(folder.getChildFile("missing")));
}
#endif
