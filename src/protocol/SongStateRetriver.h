#pragma once

#include "../devicelink/TimedRequest.h"

namespace Quorvel::ZEPH
{

/** Reads the device's song (read state 04 00); the answer carries the song record, its count at least. */
class SongStateRetriver final : public StateReadRequest
{
public:
    explicit SongStateRetriver(ZEPHAudioProcessor& hub)
        : StateReadRequest(hub, DataKind::song, 0x00, 5)
    {
    }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SongStateRetriver)
};

} // namespace Quorvel::ZEPH
