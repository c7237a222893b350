// Any bytes from the device while kit, pattern, song, settings and name exchanges wait for their replies: the
// frames are offered to the waiting requests, which must neither crash nor outlive the processor.

#include "FuzzRuntime.h"

#include <devicelink/ZEPHDrum.h>
#include <platform/VirtualMidiPortBackend.h>
#include <protocol/NameReader.h>
#include <toolkit/MessageLoop.h>

namespace
{
/** The SysEx frames in the input, each from an F0 to the next F7 (or the end); bytes between frames are skipped. */
std::vector<juce::MidiMessage> framesIn(const std::uint8_t* data, std::size_t size)
{
    std::vector<juce::MidiMessage> messages;
    for (std::size_t i = 0; i < size;)
    {
        if (data[i] != 0xF0)
        {
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < size && data[end] != 0xF7)
            ++end;
        const auto length = std::min(end + 1, size) - i;
        messages.emplace_back(data + i, static_cast<int>(length));
        i += length;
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
            processor.getMirror().retrieveKitState();
        if (waiting & 2)
            processor.getMirror().retrievePatternState(0xFFF);
        if (waiting & 4)
            processor.getMirror().retrieveSongState();
        if (waiting & 8)
            processor.readGlobalSettings();
        if (waiting & 16)
            processor.getExchangeDriver().submit(std::make_unique<Quorvel::ZEPH::NameReader>(1 + ((waiting >> 5) & 1)));

        for (const auto& frame : framesIn(data + 1, size - 1))
            processor.dispatchSysEx(frame);
        Quorvel::Brisk::runMessageLoopUntil([] { return false; }, 1);
    }
    Quorvel::Brisk::runMessageLoopUntil([] { return false; }, 1);
    return 0;
}
