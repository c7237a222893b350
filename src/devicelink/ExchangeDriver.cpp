/*
 * Feeds exchanges, one after another, from a ticketed queue to a single thread that turns stops,
 * incoming payloads, hand-overs and deadlines into calls on the running sequence. Other threads
 * only change the lock-guarded queues and signal wake; the running exchange, its tags and its
 * deadline belong to the driver thread and need no lock. Each call on a running exchange yields a
 * step, which apply() carries out and which may end the exchange. Sequences, sends and Ended hooks
 * run with the lock released, so they may call back into the driver.
 */
#include "ExchangeDriver.h"
#include "Timeouts.h"

namespace Quorvel::ZEPH
{

ExchangeDriver::ExchangeDriver(Platform::WireTap& wireTap, Send sendPath)
    : juce::Thread("ExchangeDriver")
    , tap(wireTap)
    , send(std::move(sendPath))
{
    // The watcher only queues the event, whatever thread it runs on; the sequence sees it later on
    // the driver thread.
    tap.setWatcher(
        [this](juce::uint64 tag, juce::uint64 mark)
        {
            Event event;
            event.handOver = true;
            event.tagOrArrival = tag;
            event.mark = mark;
            event.atMs = nowMs();
            push(std::move(event));
        });
    startThread();
}

ExchangeDriver::~ExchangeDriver()
{
    close();
}

void ExchangeDriver::close()
{
    // The watcher goes first, so the tap queues nothing more while the thread winds down. Clearing
    // pending at the end releases threads blocked in waitUntilEnded(), which then return true
    // although no Ended ran.
    tap.setWatcher({});
    signalThreadShouldExit();
    wake.signal();
    // Every wait of the thread is bounded by its own deadline or this signal.
    stopThread(-1);
    const std::lock_guard<std::mutex> guard(lock);
    queue.clear();
    pending.clear();
    endedCondition.notify_all();
}

juce::int64 ExchangeDriver::nowMs() noexcept
{
    return static_cast<juce::int64>(juce::Time::getMillisecondCounterHiRes());
}

juce::uint64 ExchangeDriver::submit(std::unique_ptr<ExchangeSequence> exchange, Ended ended)
{
    juce::uint64 ticket = 0;
    {
        const std::lock_guard<std::mutex> guard(lock);
        // Counting up before use makes the first ticket 1, so 0 is not handed out.
        ticket = ++lastTicket;
        pending.insert(ticket);
        queue.push_back({ticket, std::move(exchange), std::move(ended)});
    }
    wake.signal();
    return ticket;
}

void ExchangeDriver::stop(juce::uint64 ticket, StopCause cause)
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        // A cause stored for an ended ticket would stay in stops, as entries are erased only for
        // queued or current exchanges.
        if (pending.count(ticket) == 0)
            return;
        stops[ticket] = cause;
    }
    wake.signal();
}

bool ExchangeDriver::isIdle() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return pending.empty();
}

bool ExchangeDriver::isPending(juce::uint64 ticket) const
{
    const std::lock_guard<std::mutex> guard(lock);
    return pending.count(ticket) != 0;
}

bool ExchangeDriver::waitUntilEnded(juce::uint64 ticket, int timeoutMs) const
{
    // A ticket leaves pending only after its Ended hook has returned, so a hook that waits here
    // without limit for its own ticket blocks the driver for good.
    std::unique_lock<std::mutex> guard(lock);
    const auto ended = [&]
    {
        return pending.count(ticket) == 0;
    };
    if (timeoutMs < 0)
    {
        endedCondition.wait(guard, ended);
        return true;
    }
    return endedCondition.wait_for(guard, std::chrono::milliseconds(timeoutMs), ended);
}

void ExchangeDriver::answerArrived(const juce::uint8* payload, size_t size, juce::uint64 arrival)
{
    Event event;
    event.tagOrArrival = arrival;
    event.atMs = nowMs();
    event.payload.assign(payload, payload + size);
    push(std::move(event));
}

void ExchangeDriver::push(Event event)
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        events.push_back(std::move(event));
    }
    wake.signal();
}

bool ExchangeDriver::startNext()
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (queue.empty())
            return false;
        current = std::move(queue.front());
        queue.pop_front();
        // What the device sent before the exchange began is none of its business.
        events.clear();
    }
    idsByTag.clear();
    deadline.reset();
    // The first step may already end the exchange; current is then empty although this returns
    // true, which run() checks for.
    apply(current.exchange->start(nowMs()));
    return true;
}

void ExchangeDriver::run()
{
    while (!threadShouldExit())
    {
        const auto stopCurrent = endQueuedStops();
        if (current.exchange == nullptr && !startNext())
        {
            // Nothing runs, so what the device sends and what the MIDI driver takes concern nobody.
            {
                const std::lock_guard<std::mutex> guard(lock);
                events.clear();
            }
            wake.wait(Quorvel::ZEPH::LinkTimeouts::driverIdleWakeMs);
            continue;
        }
        if (current.exchange == nullptr)
            continue; // it ended as it started: on to the next
        // A cause is returned only if an exchange was already running when this pass began, so it
        // cannot hit one that startNext() has just started.
        if (stopCurrent.has_value())
        {
            apply(current.exchange->stop(nowMs(), *stopCurrent));
            continue;
        }

        // With a deadline of 1500 at time 1200 this gives 300; at 1600 it gives 0 rather than
        // -100, which the event would take as a wait without end.
        const auto waitMs = deadline.has_value() ? juce::jmax<juce::int64>(0, *deadline - nowMs())
                                                 : juce::int64{Quorvel::ZEPH::LinkTimeouts::driverIdleWakeMs};
        wake.wait(static_cast<int>(juce::jmin<juce::int64>(waitMs, Quorvel::ZEPH::LinkTimeouts::driverIdleWakeMs)));
        // Events go in before the deadline is checked, so an answer already queued can move the
        // deadline or end the exchange before timeUp() is called.
        handInEvents();
        if (current.exchange != nullptr && deadline.has_value() && nowMs() >= *deadline)
            apply(current.exchange->timeUp(nowMs()));
    }
}

std::optional<StopCause> ExchangeDriver::endQueuedStops()
{
    // Stops of exchanges still queued: they end where they stand, without a message.
    std::vector<std::pair<Queued, StopCause>> stoppedEarly;
    std::optional<StopCause> stopCurrent;
    {
        const std::lock_guard<std::mutex> guard(lock);
        for (auto it = queue.begin(); it != queue.end();)
        {
            const auto found = stops.find(it->ticket);
            if (found == stops.end())
            {
                ++it;
                continue;
            }
            stoppedEarly.emplace_back(std::move(*it), found->second);
            stops.erase(found);
            it = queue.erase(it);
        }
        if (current.exchange != nullptr)
            if (const auto found = stops.find(current.ticket); found != stops.end())
            {
                stopCurrent = found->second;
                stops.erase(found);
            }
    }
    // Outside the lock: a stop may report (an upload's does, to its journal and log).
    for (auto& [stopped, cause] : stoppedEarly)
    {
        // The step is ignored because this exchange never started: it has no messages out and no
        // deadline to keep.
        juce::ignoreUnused(stopped.exchange->stop(nowMs(), cause));
        if (stopped.ended)
            stopped.ended(*stopped.exchange);
        const std::lock_guard<std::mutex> guard(lock);
        pending.erase(stopped.ticket);
        endedCondition.notify_all();
    }
    return stopCurrent;
}

void ExchangeDriver::handInEvents()
{
    std::deque<Event> arrived;
    {
        const std::lock_guard<std::mutex> guard(lock);
        arrived.swap(events);
    }
    for (auto& event : arrived)
    {
        // Once the exchange has ended, the rest of the batch is dropped instead of reaching its
        // successor.
        if (current.exchange == nullptr)
            break;
        if (!event.handOver)
        {
            apply(current.exchange->answer(event.payload.data(), event.payload.size(), event.tagOrArrival, event.atMs));
            continue;
        }
        const auto found = idsByTag.find(event.tagOrArrival);
        if (found == idsByTag.end())
            continue;
        const int id = found->second;
        // Erased before apply(), which may add tags or clear the map.
        idsByTag.erase(found);
        apply(current.exchange->handedOver(id, event.mark, event.atMs));
    }
}

void ExchangeDriver::apply(const ExchangeStep& step)
{
    std::vector<int> droppedIds;
    for (const auto& outgoing : step.send)
    {
        // A hand-over reported before send() returns still finds its tag, since events are looked
        // up later on this same thread.
        if (const auto tag = send(outgoing.message); tag != 0)
            idsByTag[tag] = outgoing.id;
        else
            droppedIds.push_back(outgoing.id);
    }
    // Every step replaces the deadline; a step without one leaves the exchange with none.
    deadline = step.deadline;
    if (step.ended)
    {
        endCurrent();
        return;
    }
    // Drops are reported only now because dropped() returns a step of its own, whose deadline must
    // outlast this one's. That step may also end the exchange, hence the check for each id.
    for (const auto id : droppedIds)
        if (current.exchange != nullptr)
            apply(current.exchange->dropped(id, nowMs()));
}

void ExchangeDriver::endCurrent()
{
    // Emptied before the hook runs, while the ticket stays pending until after it: a waiter that
    // wakes knows the hook is done, and a hook that submits a follow-up leaves no moment at which
    // isIdle() is true.
    auto ended = std::move(current);
    current = {};
    idsByTag.clear();
    deadline.reset();
    if (ended.ended)
        ended.ended(*ended.exchange);
    const std::lock_guard<std::mutex> guard(lock);
    pending.erase(ended.ticket);
    stops.erase(ended.ticket); // a stop that came as it ended
    endedCondition.notify_all();
}

} // namespace Quorvel::ZEPH
