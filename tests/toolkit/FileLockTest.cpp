#include <toolkit/FileLock.h>

#include <gtest/gtest.h>

using Quorvel::Brisk::FileLock;

// The lock is taken once at a time, by this program or another, and let go when its holder goes, however it goes:
// another program that holds it (flock(1), which then becomes the sleep it runs) and is killed leaves it free.
TEST(FileLock, HeldByOneAtATimeAndLetGoWhenTheHolderGoes)
{
    const juce::TemporaryFile temporary;
    const auto file = temporary.getFile();
    {
        const FileLock first(file);
        ASSERT_TRUE(first.isHeld()) << "made where nothing was";
        EXPECT_FALSE(FileLock(file).isHeld()) << "a second, in the same program";
    }
    EXPECT_TRUE(FileLock(file).isHeld()) << "let go with its holder";

    juce::ChildProcess holder;
    ASSERT_TRUE(holder.start(
        juce::StringArray{"flock", "--exclusive", "--no-fork", file.getFullPathName(), "sleep", "600"}, 0));
    // Until the other program has it: while this one still gets the lock, that one is not there yet.
    const auto until = juce::Time::getMillisecondCounter() + 20000;
    bool takenThere = false;
    while (!takenThere && juce::Time::getMillisecondCounter() < until)
    {
        takenThere = !FileLock(file).isHeld();
        if (!takenThere)
            juce::Thread::sleep(10);
    }
    ASSERT_TRUE(takenThere) << "flock(1) did not take the lock";
    ASSERT_TRUE(holder.kill());
    holder.waitForProcessToFinish(20000);
    EXPECT_TRUE(FileLock(file).isHeld()) << "let go by the system when its holder was killed";
}
