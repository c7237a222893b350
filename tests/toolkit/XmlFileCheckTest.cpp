/*
 * Writes files of many shapes into a scratch folder and asks xmlFileIsSafeToRead about each before
 * any XML reader sees them. Ordinary properties files and a missing file must pass; input that is
 * too deep, too large, of another format or not a regular file must be refused.
 */
#include <toolkit/XmlFileCheck.h>

#include <juce_data_structures/juce_data_structures.h>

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
    // EXPECT and not ASSERT, since ASSERT returns without a value and this lambda has to return
    // the file.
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
    // A thousand elements side by side are only two levels deep, so a check that counted tags
    // instead of nesting would fail here.
    EXPECT_TRUE(xmlFileIsSafeToRead(file("wide", wide)));
    EXPECT_FALSE(xmlFileIsSafeToRead(file("deep", deep)));
    // The deep file is 2,100,000 bytes, more than the large one below, so its size alone could get
    // it refused. These 65 tags take 195 bytes, which leaves size out of it.
    EXPECT_FALSE(xmlFileIsSafeToRead(file("deep-small", juce::String::repeatedString("<a>", 65))));
    EXPECT_FALSE(xmlFileIsSafeToRead(file("large", "<a>" + juce::String::repeatedString(" ", 2 << 20) + "</a>")));
    EXPECT_FALSE(xmlFileIsSafeToRead(folder));
    // Nesting the count must not miss: escaped in a value read again as XML, behind closings that close nothing
    // (in a comment, or bare), and JUCE's binary properties, which its reader tries before XML.
    const auto escaped = juce::String::repeatedString("&lt;a&gt;", 300000);
    EXPECT_FALSE(xmlFileIsSafeToRead(
        file("escaped", "<PROPERTIES><VALUE name=\"audioDeviceState\" val=\"" + escaped + "\"/></PROPERTIES>")));
    // A count that went down at every closing would stand at -1000 after the comment and at -100
    // after the 900 real openings, and so never look deep.
    EXPECT_FALSE(xmlFileIsSafeToRead(file("comment", "<!--" + juce::String::repeatedString("</>", 1000) + "-->" +
                                                         juce::String::repeatedString("<a>", 900))));
    EXPECT_FALSE(xmlFileIsSafeToRead(file("unbalanced", "<p>" + juce::String::repeatedString("</q>", 1000) +
                                                            juce::String::repeatedString("<a>", 900))));
    EXPECT_FALSE(xmlFileIsSafeToRead(file("unclosed-comment", "<p><!-- and never closed")));
    juce::PropertiesFile::Options binary;
    binary.storageFormat = juce::PropertiesFile::storeAsCompressedBinary;
    const auto binaryFile = folder.getChildFile("binary.properties");
    {
        juce::PropertiesFile written(binaryFile, binary);
        written.setValue("audioDeviceState", "x");
        ASSERT_TRUE(written.save());
    }
    EXPECT_FALSE(xmlFileIsSafeToRead(binaryFile));
    // White space ahead of the XML must not make it look like another format.
    EXPECT_TRUE(xmlFileIsSafeToRead(file("spaced", "\n  " + properties.toString())));
    // Escaped brackets are ordinary in values, so a few of them must not count as deep nesting.
    EXPECT_TRUE(xmlFileIsSafeToRead(file("escaped-text", "<p><v val=\"a &lt; b &amp;&amp; c &gt; d\"/></p>")));
#if !JUCE_WINDOWS
    const auto pipe = folder.getChildFile("pipe");
    ASSERT_EQ(::mkfifo(pipe.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE(xmlFileIsSafeToRead(pipe));
#endif
    // The folder still has files in it, and the temporary file's own clean-up removes a folder
    // only when it is empty.
    EXPECT_TRUE(folder.deleteRecursively());
}
