#pragma once

#include "../devicelink/TimedRequest.h"

namespace Quorvel::ZEPH
{

/** Reads the device's edit-buffer kit (read state 00 00); the answer carries the kit bytes. */
class KitReader final : public StateReadRequest
{
public:
    explicit KitReader(ZEPHAudioProcessor& hub)
        : StateReadRequest(hub, DataKind::kit, kitInEditBuffer, 6)
    {
    }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KitReader)
};

} // namespace Quorvel::ZEPH
