#pragma once

#include <platform/WireTap.h>
#include <protocol/ExchangeSequence.h>

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace Quorvel::ZEPH
{

/**
    Runs every exchange with the device, one at a time in the order they were submitted: the device answers in
    order, so exchanges queue rather than overlap. One thread of its own (never the message thread, whose modal
    loops must not hold an exchange up), every SysEx payload the device sends, queued with its arrival number, the
    wire tap's word on each message the MIDI driver takes, one deadline, and the link's send path. Everything an
    exchange decides, its sequence decides; this only turns events into its calls and its steps into messages.
*/
class ExchangeDriver final : private juce::Thread
{
public:
    /** Runs once an exchange has ended, however it ended, on the driver's thread; it reads the outcome. */
    using Ended = std::function<void(ExchangeSequence&)>;

    /** Queues a message for the device; returns the tag the wire tap reports it with, 0 when it was dropped. */
    using Send = std::function<juce::uint64(const juce::MidiMessage&)>;

    /** Watches tap (which must outlive the driver) for the messages the MIDI driver takes, and sends with send. */
    ExchangeDriver(Platform::WireTap& tap, Send send);
    /** Stops the thread; exchanges still queued or running end without their Ended being run. */
    ~ExchangeDriver() override;

    /** Queues an exchange; it starts once every exchange before it has ended. Any thread. Returns its ticket. */
    juce::uint64 submit(std::unique_ptr<ExchangeSequence> exchange, Ended ended = {});

    /** submit() for a sequence of a known type, whose ended hook reads it as that type. */
    template <typename Sequence>
    juce::uint64 submit(std::unique_ptr<Sequence> exchange, std::function<void(Sequence&)> ended)
    {
        return submit(std::unique_ptr<ExchangeSequence>(std::move(exchange)),
                      [hook = std::move(ended)](ExchangeSequence& finished)
                      {
                          if (hook)
                              hook(static_cast<Sequence&>(finished));
                      });
    }

    /** Ends the exchange with this ticket, queued or running, as stopped for cause; its Ended runs. Any thread; a
     * ticket that has ended already is ignored. */
    void stop(juce::uint64 ticket, StopCause cause = StopCause::closing);
    /** Whether no exchange is queued or under way; any thread. */
    [[nodiscard]] bool isIdle() const;
    /** Whether the exchange with this ticket has not ended yet; any thread. */
    [[nodiscard]] bool isPending(juce::uint64 ticket) const;
    /** Blocks until the exchange with this ticket has ended, or the time-out passes (never when negative); true if
        it has. */
    bool waitUntilEnded(juce::uint64 ticket, int timeoutMs) const;
    /** Stops the thread at once; what is queued or running is dropped. Safe to call twice. */
    void close();

    /** A SysEx payload from the device (the bytes after the header, without F7) that arrived as number arrival;
        the thread that dispatches SysEx. */
    void answerArrived(const juce::uint8* payload, size_t size, juce::uint64 arrival);

private:
    struct Event
    {
        bool handOver = false;
        juce::uint64 tagOrArrival = 0, mark = 0;
        juce::int64 atMs = 0;
        std::vector<juce::uint8> payload;
    };
    struct Queued
    {
        juce::uint64 ticket = 0;
        std::unique_ptr<ExchangeSequence> exchange;
        Ended ended;
    };

    void run() override;
    void push(Event event);
    /** Takes the next exchange from the queue and starts it; false when there is none. */
    bool startNext();
    /** Ends the queued exchanges that were asked to stop; returns why the current one is to stop, if it is. */
    std::optional<StopCause> endQueuedStops();
    /** Hands the current exchange what arrived and what the MIDI driver took, in order. */
    void handInEvents();
    void apply(const ExchangeStep& step);
    void endCurrent();
    [[nodiscard]] static juce::int64 nowMs() noexcept;

    Platform::WireTap& tap;
    const Send send;

    mutable std::mutex lock;
    std::deque<Event> events;                // under lock
    std::deque<Queued> queue;                // under lock
    std::map<juce::uint64, StopCause> stops; // under lock: tickets to stop, and why
    std::set<juce::uint64> pending;          // under lock: the tickets not ended yet
    juce::uint64 lastTicket = 0;             // under lock
    mutable std::condition_variable endedCondition;
    juce::WaitableEvent wake;

    Queued current;                       // the driver thread's
    std::map<juce::uint64, int> idsByTag; // the driver thread's: the current exchange's messages
    std::optional<juce::int64> deadline;  // the driver thread's

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ExchangeDriver)
};

} // namespace Quorvel::ZEPH
