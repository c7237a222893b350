/*
 * Runs the built preset generator into a temporary folder and compares its output byte for byte
 * with the presets in the source tree, so changing one without the other fails.
 */
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

TEST(PresetGenerator, RegeneratingReproducesTheCommittedPresets)
{
    const juce::File generator(KITRESTORE_PRESETGEN);
    const juce::File committed(juce::String(KITRESTORE_SOURCE_DIR) + "/presets");
    const auto output = juce::File::createTempFile("presets");
    ASSERT_TRUE(output.createDirectory());

    juce::ChildProcess process;
    ASSERT_TRUE(process.start(juce::StringArray{generator.getFullPathName(), output.getFullPathName()}));
    ASSERT_TRUE(process.waitForProcessToFinish(60000));
    ASSERT_EQ(process.getExitCode(), 0u);

    // Compares 200 files, two for each preset. A file missing on either side counts as different.
    for (int n = 1; n <= 100; ++n)
        for (const auto* extension : {".zephdrp", ".zephdrpt"})
        {
            const auto name = "factory/" + juce::String(n) + extension;
            EXPECT_TRUE(output.getChildFile(name).hasIdenticalContentTo(committed.getChildFile(name))) << name;
        }
    EXPECT_TRUE(output.getChildFile("README.md").hasIdenticalContentTo(committed.getChildFile("README.md")));
    output.deleteRecursively();
}
