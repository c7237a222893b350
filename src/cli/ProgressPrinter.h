#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace Kitrestore
{

/** Prints progress: a bar redrawn in place on a terminal, otherwise a line whenever it reaches a further tenth
    (every preset, when there are fewer than ten). */
class ProgressPrinter
{
public:
    ProgressPrinter()
        : terminal(isatty(fileno(stdout)) != 0)
    {
    }

    void show(float progress)
    {
        const int percent = juce::roundToInt(progress * 100.0f);
        if (terminal)
        {
            const int filled = percent * 40 / 100;
            std::printf("\r[%s%s] %3d%%", std::string(static_cast<size_t>(filled), '#').c_str(),
                        std::string(static_cast<size_t>(40 - filled), '.').c_str(), percent);
            std::fflush(stdout);
            drawn = true;
        }
        else if (lastPrinted < 0 || percent / 10 != lastPrinted / 10)
        {
            // Flushed at once: a file or a pipe shows how far it got while it runs, and keeps it if the program dies.
            std::printf("Uploading: %d%%\n", percent);
            std::fflush(stdout);
            lastPrinted = percent;
        }
    }

    /** Prints a line of its own, ending a bar drawn in place first. */
    void say(const std::string& line)
    {
        if (drawn)
            std::printf("\n");
        drawn = false;
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }

    void end()
    {
        if (drawn)
            std::printf("\n");
    }

private:
    const bool terminal;
    bool drawn = false;
    int lastPrinted = -1;
};

} // namespace Kitrestore
