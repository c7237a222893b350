#include <toolkit/BoundedFile.h>
#include <toolkit/SafeTreeReader.h>

#include <gtest/gtest.h>

#if !JUCE_WINDOWS
#include <sys/stat.h>
#endif

namespace BoundedFile = Quorvel::Brisk::BoundedFile;

namespace
{
/** A folder of the test's own. */
class Scratch
{
public:
    Scratch() { folder.getFile().createDirectory(); }
    [[nodiscard]] juce::File file(const char* name) const { return folder.getFile().getChildFile(name); }

private:
    const juce::TemporaryFile folder;
};
} // namespace

// What lies at a settings file's path is not trusted: only a regular file within the bound is read. A device or a
// pipe in its place is refused at once, without waiting on it and without reading it to its (missing) end.
TEST(BoundedFile, ReadsOnlyARegularFileWithinItsBound)
{
    const Scratch scratch;
    const auto small = scratch.file("small");
    ASSERT_TRUE(small.replaceWithText("twelve bytes"));
    const auto large = scratch.file("large");
    ASSERT_TRUE(large.replaceWithText(juce::String::repeatedString("x", 101)));
    const auto folder = scratch.file("folder");
    ASSERT_TRUE(folder.createDirectory());
    std::vector<std::pair<juce::File, bool>> cases{
        {small, true}, {large, false}, {folder, false}, {scratch.file("missing"), false}};
#if !JUCE_WINDOWS
    const auto pipe = scratch.file("pipe");
    ASSERT_EQ(::mkfifo(pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto zeroes = scratch.file("zeroes");
    ASSERT_TRUE(juce::File("/dev/zero").createSymbolicLink(zeroes, false));
    const auto linked = scratch.file("linked");
    ASSERT_TRUE(small.createSymbolicLink(linked, false));
    cases.insert(cases.end(), {{pipe, false}, {zeroes, false}, {juce::File("/dev/zero"), false}, {linked, true}});
#endif
    for (const auto& [file, readable] : cases)
    {
        const auto bytes = BoundedFile::read(file, 100);
        EXPECT_EQ(bytes.has_value(), readable) << file.getFileName();
        if (bytes.has_value())
            EXPECT_EQ(bytes->toString(), "twelve bytes");
        EXPECT_FALSE(Quorvel::Brisk::SafeTreeReader::readFile(file).isValid()) << file.getFileName();
    }
    EXPECT_FALSE(BoundedFile::holdsOtherThanAFile(small));
    EXPECT_FALSE(BoundedFile::holdsOtherThanAFile(scratch.file("missing")));
    EXPECT_TRUE(BoundedFile::holdsOtherThanAFile(folder));
#if !JUCE_WINDOWS
    EXPECT_TRUE(BoundedFile::holdsOtherThanAFile(pipe));
    EXPECT_TRUE(BoundedFile::holdsOtherThanAFile(zeroes));
#endif
}

// The log is appended to only where a regular file of its own is, or nothing: a link in its place is never followed
// (it could point at any file of the user's), and a pipe never holds the program up.
TEST(BoundedFile, AppendsOnlyToARegularFileOrANewOne)
{
    Scratch scratch;
    const auto log = scratch.file("log");
    EXPECT_TRUE(BoundedFile::append(log, "one\n")) << "created";
    EXPECT_TRUE(BoundedFile::append(log, "two\n"));
    EXPECT_EQ(log.loadFileAsString(), "one\ntwo\n");
#if !JUCE_WINDOWS
    const auto victim = scratch.file("victim");
    ASSERT_TRUE(victim.replaceWithText("the user's own"));
    const auto linked = scratch.file("linked-log");
    ASSERT_TRUE(victim.createSymbolicLink(linked, false));
    EXPECT_FALSE(BoundedFile::append(linked, "forged\n"));
    EXPECT_EQ(victim.loadFileAsString(), "the user's own");
    const auto pipe = scratch.file("pipe-log");
    ASSERT_EQ(::mkfifo(pipe.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE(BoundedFile::append(pipe, "held\n"));
#endif
    EXPECT_FALSE(BoundedFile::append(scratch.file("no folder").getChildFile("log"), "x")) << "no folder";
}
