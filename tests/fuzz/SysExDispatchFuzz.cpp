// Any bytes from the device while kit, pattern, song, settings and name exchanges wait for their replies: the
// frames are offered to the waiting requests, which must neither crash nor outlive the processor.

#include "FuzzRuntime.h"

#include <devicelink/ZEPHDrum.h>
#include <platform/VirtualMidiPortBackend.h>
#include <protocol/TextNamesRetriver.h>
#include <toolkit/MessageLoop.h>

namespace
{
/** The input cut into messages: SysEx frames from F0 to F7 (or the end), and single other bytes. */
std::vector<juce::MidiMessage> messagesIn(const std::uint8_t* data, std::size_t size)
{
    std::vector<juce::MidiMessage> messages;
    for (std::size_t i = 0; i < size;)
    {
        if (data[i] == 0xF0)
        {
            std::size_t end = i + 1;
            while (end < size && data[end] != 0xF7)
                ++end;
            const auto length = std::min(end + 1, size) - i;
            messages.emplace_back(data + i, static_cast<int>(length));
            i += length;
        }
        else
        {
            messages.emplace_back(juce::MidiMessage::controllerEvent(1, data[i] & 0x7F, 0));
            ++i;
        }
    }
    return messages;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Kitrestore::Fuzzing::startJuceRuntime();
    static Quorvel::Platform::VirtualMidiPortBackend ports;
    if (!ports.getInputNames().contains("ZEPH Drum"))
    {
        ports.plugInput("ZEPH Drum");
        ports.plugOutput("ZEPH Drum", [](const juce::MidiMessage&) {});
    }
    if (size == 0)
        return 0;

    {
        Quorvel::Products::ZEPH::ZEPHDrum processor(ports);
        processor.prepareToPlay(48000.0, 512);
        processor.openOutputPort(0);
        processor.openInputPort(0);

        // The first byte chooses which exchanges wait.
        const auto waiting = data[0];
        if (waiting & 1)
            processor.retrieveKitState();
        if (waiting & 2)
            processor.retrievePatternState(0xFFF);
        if (waiting & 4)
            processor.retrieveSongState();
        if (waiting & 8)
            processor.readGlobalSettings();
        if (waiting & 16)
            Quorvel::ZEPH::startRequest<Quorvel::ZEPH::TextNamesRetriver>(
                processor, [](const juce::StringArray&) {}, 1 + ((waiting >> 5) & 1), juce::String("NAMES"));

        for (const auto& message : messagesIn(data + 1, size - 1))
            if (message.isSysEx())
                processor.dispatchSysEx(message);
        Quorvel::Brisk::runMessageLoopUntil([] { return false; }, 1);
    }
    Quorvel::Brisk::runMessageLoopUntil([] { return false; }, 1);
    return 0;
}
