#pragma once

#include "../devicelink/TimedRequest.h"

namespace Quorvel::ZEPH
{

/** Writes state into the device's edit buffer: set state, a prefix (04 00 for the song), then the record. */
class SongWrite final : public AcknowledgedRequest
{
public:
    SongWrite(ZEPHAudioProcessor& hub, juce::MemoryBlock stateBytes, juce::MemoryBlock prefixBytes);

    /** Starts the exchange clock and sends the write. */
    void start();

private:
    const juce::MemoryBlock stateBytes, prefixBytes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SongWrite)
};

} // namespace Quorvel::ZEPH
