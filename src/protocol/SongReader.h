#pragma once

#include "../devicelink/TimedRequest.h"

namespace Quorvel::ZEPH
{

/** Reads the device's song (read state 04 00); the answer carries the song record, its count at least. */
class SongReader final : public StateReadRequest
{
public:
    explicit SongReader(ZEPHAudioProcessor& hub)
        : StateReadRequest(hub, DataKind::song, 0x00, 5)
    {
    }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SongReader)
};

} // namespace Quorvel::ZEPH
