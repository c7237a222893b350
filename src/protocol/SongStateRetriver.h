#pragma once

#include "../devicelink/TimedRequest.h"

namespace Quorvel::ZEPH
{

/** Reads the device's song (command 37 04 00); the answer carries the song record, its count at least. */
class SongStateRetriver final : public StateReadRequest
{
public:
    explicit SongStateRetriver(ZEPHAudioProcessor& hub)
        : StateReadRequest(hub, 0x04, 0x00, 5)
    {
    }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SongStateRetriver)
};

/** Writes state into the device's edit buffer: command 36, a prefix (04 00 for the song), then the record. */
class StateSetter final : public AcknowledgedRequest
{
public:
    StateSetter(ZEPHAudioProcessor& hub, juce::MemoryBlock stateBytes, juce::MemoryBlock prefixBytes);

    /** Starts the 5000 ms clock and sends the write. */
    void start();

private:
    const juce::MemoryBlock stateBytes, prefixBytes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StateSetter)
};

} // namespace Quorvel::ZEPH
