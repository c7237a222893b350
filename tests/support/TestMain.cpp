// One main for every test: points HOME at a scratch folder so no test touches the user's settings, and starts
// JUCE's message machinery.

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <dlfcn.h>

namespace
{

// JUCE loads the X libraries when a window first needs them and unloads them at shutdown; leaks inside them are
// then reported against an unknown module and escape the sanitizer's suppressions. Keeping them mapped until
// the process ends lets the reports name their library.
void keepXLibrariesMapped()
{
    for (const auto* name :
         {"libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXinerama.so.1", "libXrandr.so.2", "libXrender.so.1"})
        dlopen(name, RTLD_LAZY | RTLD_NODELETE);
}

} // namespace

int main(int argc, char** argv)
{
    const auto home = juce::File::getSpecialLocation(juce::File::tempDirectory)
                          .getChildFile("kitrestore-test-home-" + juce::String(juce::Time::currentTimeMillis()) + "-" +
                                        juce::String(juce::Random::getSystemRandom().nextInt()));
    home.createDirectory();
    setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
    unsetenv("XDG_CONFIG_HOME");
    keepXLibrariesMapped();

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
