// One main for every test: points HOME at a scratch folder so no test touches the user's settings, and starts
// JUCE's message machinery.

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    const auto home = juce::File::getSpecialLocation(juce::File::tempDirectory)
                          .getChildFile("kitrestore-test-home-" + juce::String(juce::Time::currentTimeMillis()) + "-" +
                                        juce::String(juce::Random::getSystemRandom().nextInt()));
    home.createDirectory();
    setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
    unsetenv("XDG_CONFIG_HOME");

    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
        juce::DeletedAtShutdown::deleteAll();
    }
    home.deleteRecursively();
    return result;
}
