#pragma once

#include "SysExReceiver.h"

#include <juce_events/juce_events.h>

namespace Quorvel::ZEPH
{

/** A request with a time-out clock: when the clock runs out before the exchange ends, it finishes unanswered. */
class TimedRequest : public SysExReceiver, protected juce::Timer
{
protected:
    using SysExReceiver::SysExReceiver;

    /** Starts the time-out clock, starts listening, then sends the first message. Nothing may touch the object
        after this returns on a thread other than the reply's: the reply can finish and delete it at once. */
    void begin(int timeoutMs, const juce::MidiMessage& firstMessage);

    /** True when the payload is not for a finished object, has at least minimumSize bytes and echoes command. */
    [[nodiscard]] bool isReplyTo(const juce::MemoryBlock& payload, int command, size_t minimumSize = 2) const;

    /** True when the reply's status byte says the device accepted the request. */
    [[nodiscard]] static bool isAccepted(const juce::MemoryBlock& payload) { return byteAt(payload, 0) == 0x00; }

    void timerCallback() override;
};

} // namespace Quorvel::ZEPH
