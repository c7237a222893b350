#pragma once

#include <juce_core/juce_core.h>

namespace Quorvel::Brisk
{

/**
    An exclusive lock on a file, held while this lives. The system lets go of it when the program ends, however it
    ends (killed, or the computer going down), so a lock found free tells that whoever took it has gone, which a
    process number, reused after a restart, cannot.
*/
class FileLock
{
public:
    /** Tries once to take the lock on file, made when missing. */
    explicit FileLock(const juce::File& file);
    ~FileLock();

    /** Whether this holds the lock: false while another holds it, in this program or another, or when the file
        cannot be made. */
    [[nodiscard]] bool isHeld() const noexcept { return held; }
    /** Whether the file could be opened at all: when not, no one can be told from someone holding it. */
    [[nodiscard]] bool isOpen() const noexcept { return opened; }

private:
    bool held = false, opened = false;
#if JUCE_WINDOWS
    void* handle = nullptr;
#else
    int descriptor = -1;
#endif

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FileLock)
};

} // namespace Quorvel::Brisk
