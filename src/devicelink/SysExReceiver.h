#pragma once

#include "../protocol/DeviceProtocol.h"
#include "../protocol/SysExFrames.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <functional>

namespace Quorvel::ZEPH
{

class ZEPHAudioProcessor;

/**
    Base of every object that waits for SysEx from the device. A request starts listening before it sends anything
    (so a reply can never overtake it), ends once through finish(), and is then deleted on the message thread.

    Listening begins with listen(), called once the object is fully built: the dispatch runs on another thread and
    must never see an object whose construction is still under way.
*/
class SysExReceiver
{
public:
    /** Whether the hub deletes the object after finish(); listeners are owned elsewhere. */
    enum class Lifetime
    {
        request,
        owned
    };

    /** Records a request with the hub, which deletes it after finish() or at shutdown. */
    explicit SysExReceiver(ZEPHAudioProcessor& hub, Lifetime lifetime = Lifetime::request);
    virtual ~SysExReceiver();

    /** Examines one payload (the bytes after the header, without F7). */
    virtual void sysExReceived(const juce::MemoryBlock& payload) = 0;

    /** Completion hook; runs once, on the thread that called finish(). */
    virtual void receiverFinished() {}

    /** Ends the exchange: unregisters, runs the completion hook and schedules the deletion. Acts only once. */
    void finish();

    /** True once finish() has run. */
    [[nodiscard]] bool isDone() const noexcept { return done.load(); }

protected:
    /** Starts receiving payloads; call before sending the first message. */
    void listen();

    /** Byte i of payload as an unsigned value. */
    [[nodiscard]] static int byteAt(const juce::MemoryBlock& payload, size_t i) noexcept
    {
        return static_cast<int>(static_cast<juce::uint8>(payload[i]));
    }

    ZEPHAudioProcessor& processor;
    std::atomic<bool> done{false};

private:
    const Lifetime lifetime;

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
