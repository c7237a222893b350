// kitrestore-manual: writes kitrestore-cli's manual page at build time, its options and exit statuses from the
// program's own option table, so that the page and --help cannot differ.
//   kitrestore-manual TEMPLATE OUTPUT

#include "CommandLine.h"

#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "Usage: kitrestore-manual TEMPLATE OUTPUT" << std::endl;
        return 2;
    }
    const juce::File pageTemplate(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]));
    const juce::File output(juce::File::getCurrentWorkingDirectory().getChildFile(argv[2]));
    const auto text = pageTemplate.loadFileAsString();
    if (!text.contains("%OPTIONS%\n") || !text.contains("%EXIT_STATUS%"))
    {
        std::cerr << argv[1] << " has no %OPTIONS% line or no %EXIT_STATUS%." << std::endl;
        return 1;
    }
    return output.replaceWithText(Kitrestore::CommandLine::manualPage(text), false, false, "\n") ? 0 : 1;
}
