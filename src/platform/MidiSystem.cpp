#include "MidiSystem.h"

namespace Quorvel::Platform::MidiSystem
{

juce::String unavailableReason()
{
#if JUCE_LINUX
    // JUCE reaches MIDI through the ALSA sequencer; without its device node every port list is empty, and the
    // ALSA library prints its own errors while JUCE asks.
    if (!juce::File("/dev/snd/seq").exists())
        return "This system offers no MIDI ports: the ALSA sequencer (/dev/snd/seq) is missing. Loading its kernel "
               "module (sudo modprobe snd-seq) usually fixes that; in a container, give it the host's /dev/snd.";
#endif
    return {};
}

} // namespace Quorvel::Platform::MidiSystem
