#pragma once

#include <toolkit/RecordRing.h>

#include <atomic>
#include <functional>

namespace Quorvel::Platform
{

/**
    SysEx from the device on its way from the audio callback to its handler. The callback only copies each message
    into a ring reserved up front, never allocating or waiting; the inbox's own thread hands the messages on in
    arrival order. The handler (and what it sets off: answers, completions, the next requests) may allocate and
    lock as it needs, and none of it holds the audio callback up.
*/
class SysExInbox final : private juce::Thread
{
public:
    /** Bytes of SysEx that can wait at once; a message that does not fit is dropped (and counted). */
    static constexpr int capacityBytes = 256 * 1024;

    /** Receives one message (F0 to F7) with its arrival number, on the inbox's thread. */
    using Handler = std::function<void(const juce::uint8* data, int size, juce::uint64 arrival)>;

    /** Starts the thread that hands messages to handler. */
    explicit SysExInbox(Handler handler);
    /** Stops the thread; what still waits is dropped. */
    ~SysExInbox() override;

    /** Queues one message for the handler; any thread, never blocks or allocates. False when it did not fit. */
    bool post(const juce::uint8* data, int size, juce::uint64 arrival) noexcept;

    /** Stops handing messages on, after the one under way; safe to call twice. */
    void close();

    /** Blocks until every message posted so far has been handled, or the time-out passes; true if it was. */
    bool waitUntilHandled(int timeoutMs) const;

    /** How many messages did not fit. */
    [[nodiscard]] juce::uint64 getDroppedCount() const noexcept { return dropped.load(); }

private:
    void run() override;

    const Handler handler;
    Brisk::RecordRing ring{capacityBytes};
    juce::WaitableEvent wake;
    std::atomic<juce::uint64> posted{0}, handled{0}, dropped{0};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SysExInbox)
};

} // namespace Quorvel::Platform
