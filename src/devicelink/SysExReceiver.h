#pragma once

#include "../protocol/DeviceProtocol.h"
#include "../protocol/SysExFrames.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

namespace Quorvel::ZEPH
{

class ZEPHAudioProcessor;

/**
    Base of what listens to every SysEx payload from the device: the exchange driver's receiver and the
    notification listeners. Each is owned by whoever made it and listens from listen() until it is destroyed.

    Listening begins with listen(), called once the object is fully built, and ends in the destructor of the final
    class, before its members go: the dispatch runs on another thread and must never see an object whose
    construction or destruction is under way.
*/
class SysExReceiver
{
public:
    explicit SysExReceiver(ZEPHAudioProcessor& hub);
    virtual ~SysExReceiver();

    /** Examines one payload (the bytes after the header, without F7), on the thread that dispatches SysEx. */
    virtual void sysExReceived(const juce::MemoryBlock& payload) = 0;

protected:
    /** Starts receiving payloads. */
    void listen();
    /** Stops receiving them; waits for a dispatch walk that may be inside the object. */
    void stopListening();

    /** Byte i of payload as an unsigned value. */
    [[nodiscard]] static int byteAt(const juce::MemoryBlock& payload, size_t i) noexcept
    {
        return static_cast<int>(static_cast<juce::uint8>(payload[i]));
    }

    ZEPHAudioProcessor& processor;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SysExReceiver)
};

/** A persistent receiver for one notification command; passes the payload without its command byte on. */
class SysExMessageListener final : public SysExReceiver
{
public:
    /** Called with the notification data, on the thread that dispatches SysEx. */
    using Callback = std::function<void(const juce::MemoryBlock&)>;

    /** Listens from the moment it is built, with its handler already in place. */
    SysExMessageListener(ZEPHAudioProcessor& hub, int commandByte, Callback handler);
    ~SysExMessageListener() override;

    void sysExReceived(const juce::MemoryBlock& payload) override;

    /** The command this listener accepts. */
    [[nodiscard]] int getCommand() const noexcept { return command; }

private:
    const int command;
    const Callback callback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SysExMessageListener)
};

} // namespace Quorvel::ZEPH
