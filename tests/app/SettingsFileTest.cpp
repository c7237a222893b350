/*
 * Tests where the processor's settings file lies, what saving writes and how loading copes with
 * partial, damaged and out-of-range content. The processor tests use one fixed path, cleared
 * before and after each test, so two runs at once under the same home folder would disturb each
 * other. The loading tests put a file there, call loadSettingsFile() and compare the processor's
 * fields. The last test uses LinkSettings directly, on different kinds of directory entry in a
 * temporary folder of its own.
 */
#include "support/DeviceHarness.h"

#include <platform/LinkSettings.h>
#include <toolkit/SafeTreeReader.h>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace Kitrestore::Testing;

namespace
{

juce::File settingsFile(Quorvel::Products::ZEPH::ZEPHDrum& processor)
{
    return processor.settingsFolder().getChildFile("Settings.xml");
}

class SettingsFile : public ::testing::Test
{
protected:
    // harness is a member, so the processor already exists here and can give the path.
    void SetUp() override { settingsFile(*harness.processor).deleteFile(); }
    void TearDown() override { settingsFile(*harness.processor).deleteFile(); }

    DeviceHarness harness{false};
};

} // namespace

TEST_F(SettingsFile, LivesUnderTheRoamingDataFolder)
{
    const auto expected = juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
                              .getChildFile("Quorvel/ZEPHDrumMendkit/Settings.xml");
    EXPECT_EQ(settingsFile(*harness.processor), expected);
    EXPECT_TRUE(expected.getParentDirectory().isDirectory());
    EXPECT_TRUE(expected.getFullPathName().startsWith(juce::SystemStats::getEnvironmentVariable("HOME", "")));
}

TEST_F(SettingsFile, WritesEightPropertiesAsATreeStream)
{
    auto& processor = *harness.processor;
    processor.midiOutputDeviceName = "Out Port";
    processor.midiInputDeviceName = "In Port";
    processor.midiOutputChannel = 3;
    processor.midiInputChannel = 12;
    processor.controllerInputDeviceName = "Keys";
    processor.saveSettingsFile();

    // Despite its name the file holds JUCE's binary tree encoding, so it is read back as such.
    const auto tree = Quorvel::Brisk::SafeTreeReader::readFile(settingsFile(processor));
    ASSERT_TRUE(tree.isValid());
    EXPECT_EQ(tree.getType().toString(), "InstanceState");
    // Stops the test on another count, because the loop below asks for names 0 to 7.
    ASSERT_EQ(tree.getNumProperties(), 8);
    const char* order[] = {"MidiOutputDevice",          "MidiInputDevice",  "MidiOutputChannel", "MidiInputChannel",
                           "MidiControllerInputDevice", "ShowSplashScreen", "WindowWidth",       "WindowHeight"};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(tree.getPropertyName(i).toString(), order[i]);
    EXPECT_EQ(tree["MidiOutputDevice"].toString(), "Out Port");
    EXPECT_EQ(static_cast<int>(tree["MidiInputChannel"]), 12);
    // The test never sets these last three properties, so the values expected are the processor's
    // own.
    EXPECT_FALSE(static_cast<bool>(tree["ShowSplashScreen"]));
    EXPECT_EQ(static_cast<int>(tree["WindowWidth"]), 0);
    EXPECT_EQ(static_cast<int>(tree["WindowHeight"]), 0);
    // JUCE writes through "Settings_temp<hex>.xml" beside the file; none may be left behind.
    const auto leftovers = settingsFile(processor).getParentDirectory().findChildFiles(
        juce::File::findFilesAndDirectories, false, "Settings_temp*");
    // The message is built only when the check fails, so leftovers[0] then exists.
    EXPECT_TRUE(leftovers.isEmpty()) << leftovers[0].getFullPathName();
}

TEST_F(SettingsFile, RoundTripsIntoAFreshProcessor)
{
    harness.processor->midiOutputDeviceName = "Other Drum";
    harness.processor->midiInputDeviceName = "Other Drum In";
    // Channel 0 must not be taken for unset, and input channel 16 must survive although the output
    // channel is clamped to 15 in another test.
    harness.processor->midiOutputChannel = 0;
    harness.processor->midiInputChannel = 16;
    harness.processor->saveSettingsFile();

    DeviceHarness fresh(false);
    fresh.processor->loadSettingsFile();
    EXPECT_EQ(fresh.processor->midiOutputDeviceName, "Other Drum");
    EXPECT_EQ(fresh.processor->midiInputDeviceName, "Other Drum In");
    EXPECT_EQ(fresh.processor->midiOutputChannel.load(), 0);
    EXPECT_EQ(fresh.processor->midiInputChannel.load(), 16);
}

TEST_F(SettingsFile, AbsentPropertiesKeepTheDefaults)
{
    // Loading must go by the properties, since this type name is not the one that saving writes.
    juce::ValueTree partial("Whatever");
    partial.setProperty("MidiInputChannel", 5, nullptr);
    juce::FileOutputStream out(settingsFile(*harness.processor));
    partial.writeToStream(out);
    // The stream is still open during the load, so its buffered bytes must reach the file here.
    out.flush();

    harness.processor->loadSettingsFile();
    EXPECT_EQ(harness.processor->midiInputChannel.load(), 5);
    EXPECT_EQ(harness.processor->midiOutputChannel.load(), 9);
    EXPECT_EQ(harness.processor->midiOutputDeviceName, "ZEPH Drum");
}

TEST_F(SettingsFile, UnreadableFilesLeaveTheDefaults)
{
    auto& processor = *harness.processor;
    const auto file = settingsFile(processor);

    juce::ValueTree good("InstanceState");
    // The stream holds this name while the processor gets its default back below, so a cut stream
    // that is wrongly accepted shows up in the name.
    processor.midiOutputDeviceName = "Changed";
    processor.writeCommonSettings(good);
    juce::MemoryOutputStream validStream;
    good.writeToStream(validStream);
    const auto valid = validStream.getMemoryBlock();
    processor.midiOutputDeviceName = "ZEPH Drum";

    std::vector<juce::MemoryBlock> contents;
    const juce::String xml = "<?xml version=\"1.0\"?><InstanceState MidiOutputDevice=\"Changed\"/>";
    contents.emplace_back(xml.toRawUTF8(), xml.getNumBytesAsUTF8());
    // Lengths 1, 8, 15 and so on, always short of the full stream, so each one is a cut tree.
    for (size_t length = 1; length < valid.getSize(); length += 7)
        contents.emplace_back(valid.getData(), length);
    // The fixed seed gives the same blocks on each run, so a failure can be repeated.
    juce::Random random(42);
    for (int i = 0; i < 200; ++i)
    {
        // Sizes run from 1 to 4096, never 0.
        juce::MemoryBlock noise(static_cast<size_t>(random.nextInt(4096)) + 1);
        random.fillBitsRandomly(noise.getData(), noise.getSize());
        contents.push_back(noise);
    }

    for (const auto& bytes : contents)
    {
        file.replaceWithData(bytes.getData(), bytes.getSize());
        processor.loadSettingsFile();
        EXPECT_EQ(processor.midiOutputDeviceName, "ZEPH Drum");
        EXPECT_EQ(processor.midiOutputChannel.load(), 9);
    }
}

TEST_F(SettingsFile, HugeOrNotANumberValuesAreClampedOrIgnored)
{
    // Written by hand: a channel of 1e300, a NaN channel, and port names stored as numbers.
    juce::ValueTree tree("InstanceState");
    // Finite, so it is clamped; the NaN below offers nothing to clamp and leaves its field alone.
    tree.setProperty("MidiOutputChannel", 1e300, nullptr);
    tree.setProperty("MidiInputChannel", std::nan(""), nullptr);
    tree.setProperty("MidiOutputDevice", std::nan(""), nullptr);
    // A number in a text property must not become the name "42".
    tree.setProperty("MidiInputDevice", 42, nullptr);
    tree.setProperty("WindowWidth", -1e300, nullptr);
    tree.setProperty("WindowHeight", std::nan(""), nullptr);
    juce::FileOutputStream out(settingsFile(*harness.processor));
    ASSERT_TRUE(out.openedOk());
    // JUCE opens an existing file at its end, so this makes sure the tree starts at the first
    // byte.
    out.setPosition(0);
    out.truncate();
    tree.writeToStream(out);
    out.flush();

    auto& processor = *harness.processor;
    // Set before loading, so that finding 5 afterwards shows that a NaN keeps the present value.
    processor.midiInputChannel = 5;
    processor.loadSettingsFile();
    EXPECT_EQ(processor.midiOutputChannel.load(), 15); // clamped
    EXPECT_EQ(processor.midiInputChannel.load(), 5);   // ignored
    EXPECT_EQ(processor.midiOutputDeviceName, "ZEPH Drum");
    EXPECT_EQ(processor.midiInputDeviceName, "ZEPH Drum");
}

TEST_F(SettingsFile, TellsAnAbsentFileFromOneThatCannotBeRead)
{
    using Read = Quorvel::Platform::LinkSettings::Read;
    const auto folder = juce::File::createTempFile("settings-kinds");
    ASSERT_TRUE(folder.createDirectory());
    const auto file = folder.getChildFile("Settings.xml");

    Quorvel::Platform::LinkSettings written;
    written.outputDevice = "Written";
    // The pipe case can fail by hanging: a plain blocking open for reading waits for a writer. The
    // dangling link counts as absent because its target does not exist.
    const struct
    {
        const char* what;
        // An ASSERT inside one of these functions returns from that function only, so the loop
        // still goes on to load() after a failed setup.
        std::function<void()> make;
        Read expected;
    } cases[] = {
        {"no file", [] {}, Read::absent},
        {"a saved file", [&] { ASSERT_TRUE(written.save(file)); }, Read::fromFile},
        {"damaged", [&] { file.replaceWithText("<InstanceState/>"); }, Read::unreadable},
        {"a folder", [&] { file.createDirectory(); }, Read::unreadable},
        {"a pipe", [&] { ASSERT_EQ(mkfifo(file.getFullPathName().toRawUTF8(), 0600), 0); }, Read::unreadable},
        {"a link to nothing", [&] { folder.getChildFile("gone").createSymbolicLink(file, true); }, Read::absent},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Clears the previous case's file, folder or pipe, so that each case begins with nothing
        // at this path.
        file.deleteRecursively();
        c.make();
        // A new object for each case, so a name loaded earlier cannot pass for this one's.
        Quorvel::Platform::LinkSettings settings;
        EXPECT_EQ(settings.load(file), c.expected);
        EXPECT_EQ(settings.outputDevice, c.expected == Read::fromFile ? "Written" : "");
    }
    folder.deleteRecursively();
}
