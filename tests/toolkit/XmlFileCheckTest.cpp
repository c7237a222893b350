#include <toolkit/XmlFileCheck.h>

#include <gtest/gtest.h>

#if !JUCE_WINDOWS
#include <sys/stat.h>
#endif

using Quorvel::Brisk::xmlFileIsSafeToRead;

TEST(XmlFileCheck, OnlyASmallShallowFileOrNoneIsGivenToTheXmlReader)
{
    const juce::TemporaryFile scratch;
    const auto folder = scratch.getFile();
    ASSERT_TRUE(folder.createDirectory());
    const auto file = [&](const char* name, const juce::String& text)
    {
        const auto made = folder.getChildFile(name);
        EXPECT_TRUE(made.replaceWithText(text));
        return made;
    };
    // What JUCE's own properties file looks like.
    juce::XmlElement properties("PROPERTIES");
    auto* value = properties.createNewChildElement("VALUE");
    value->setAttribute("name", "audioDeviceState");
    value->createNewChildElement("DEVICESETUP")->setAttribute("deviceType", "ALSA");
    const auto deep = juce::String::repeatedString("<a>", 300000) + juce::String::repeatedString("</a>", 300000);
    const auto wide =
        "<PROPERTIES>" + juce::String::repeatedString("<VALUE name=\"x\" val=\"1\"/>", 1000) + "</PROPERTIES>";

    EXPECT_TRUE(xmlFileIsSafeToRead(folder.getChildFile("missing")));
    EXPECT_TRUE(xmlFileIsSafeToRead(file("juce", properties.toString())));
    EXPECT_TRUE(xmlFileIsSafeToRead(file("wide", wide)));
    EXPECT_FALSE(xmlFileIsSafeToRead(file("deep", deep)));
    EXPECT_FALSE(xmlFileIsSafeToRead(file("deep-small", juce::String::repeatedString("<a>", 65))));
    EXPECT_FALSE(xmlFileIsSafeToRead(file("large", "<a>" + juce::String::repeatedString(" ", 2 << 20) + "</a>")));
    EXPECT_FALSE(xmlFileIsSafeToRead(folder));
#if !JUCE_WINDOWS
    const auto pipe = folder.getChildFile("pipe");
    ASSERT_EQ(::mkfifo(pipe.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE(xmlFileIsSafeToRead(pipe));
#endif
    EXPECT_TRUE(folder.deleteRecursively());
}
