/*
 * Runs an upload on its own thread as a loop over one queue. SysEx payloads and the wire tap's
 * hand-over notices come in through push(), on whichever thread delivers them; run() drains them
 * into the plan, and apply() turns the plan's steps into messages, a new deadline and reports. The
 * plan, the deadline and the tag map go without a lock because only the upload thread works on
 * them; eventsLock guards just the queue.
 */
#include "UploadDriver.h"

#include "SysExReceiver.h"
#include "ZEPHAudioProcessor.h"

namespace Quorvel::ZEPH
{

/** Every SysEx payload from the device, with its arrival number, into the driver's queue. */
class UploadDriver::Receiver final : public SysExReceiver
{
public:
    Receiver(ZEPHAudioProcessor& hub, UploadDriver& owner)
        : SysExReceiver(hub, Lifetime::owned)
        , driver(owner)
    {
        listen();
    }

    ~Receiver() override { processor.removeSysExReceiver(this); }

    void sysExReceived(const juce::MemoryBlock& payload) override
    {
        Event event;
        event.tagOrArrival = processor.dispatchArrivalNumber();
        event.atMs = nowMs();
        const auto* bytes = static_cast<const juce::uint8*>(payload.getData());
        event.payload.assign(bytes, bytes + payload.getSize());
        driver.push(std::move(event));
    }

private:
    UploadDriver& driver;
};

UploadDriver::UploadDriver(ZEPHAudioProcessor& owner, std::unique_ptr<Quorvel::Products::ZEPH::UploadPlan> toRun,
                           Reports toTell)
    : juce::Thread("UploadDriver")
    , hub(owner)
    , plan(std::move(toRun))
    , reports(std::move(toTell))
{
}

UploadDriver::~UploadDriver()
{
    stop();
    waitUntilEnded();
}

void UploadDriver::begin()
{
    startThread();
}

void UploadDriver::stop(bool interrupted)
{
    // The reason goes in before the request, so the upload thread finds it set once it sees
    // stopRequested.
    stopInterrupted = interrupted;
    stopRequested = true;
    wake.signal();
}

void UploadDriver::waitUntilEnded()
{
    // Every wait of the upload is bounded and a stop ends it at once.
    waitForThreadToExit(-1);
}

juce::int64 UploadDriver::nowMs() noexcept
{
    return static_cast<juce::int64>(juce::Time::getMillisecondCounterHiRes());
}

void UploadDriver::push(Event event)
{
    {
        const std::lock_guard<std::mutex> guard(eventsLock);
        events.push_back(std::move(event));
    }
    wake.signal();
}

void UploadDriver::run()
{
    // Both event sources are in place before the plan starts, so the first message's hand-over and
    // answer can't be missed.
    receiver = std::make_unique<Receiver>(hub, *this);
    hub.getWireTap().setWatcher(
        [this](juce::uint64 tag, juce::uint64 mark)
        {
            Event event;
            event.handOver = true;
            event.tagOrArrival = tag;
            event.mark = mark;
            event.atMs = nowMs();
            push(std::move(event));
        });
    stuckOutputsSeen = hub.getStuckOutputCount();

    apply(plan->start(nowMs()));
    while (!plan->hasEnded())
    {
        if (stopRequested)
        {
            apply(plan->stop(nowMs(), stopInterrupted));
            break;
        }
        // Clamped to 0..1000 ms: a deadline 2500 ms off is reached in waits of 1000, 1000 and 500,
        // and an overdue one gives 0, not a negative time-out, which would wait forever.
        const auto waitMs = deadline.has_value() ? juce::jmax<juce::int64>(0, *deadline - nowMs()) : 1000;
        wake.wait(static_cast<int>(juce::jmin<juce::int64>(waitMs, 1000)));

        std::deque<Event> arrived;
        {
            const std::lock_guard<std::mutex> guard(eventsLock);
            arrived.swap(events);
        }
        for (auto& event : arrived)
        {
            if (plan->hasEnded())
                break;
            if (!event.handOver)
            {
                apply(plan->answer(event.payload.data(), event.payload.size(), event.tagOrArrival, event.atMs));
                continue;
            }
            // The notice may be queued before apply() has noted the tag, but it is looked up only
            // after apply() has returned. A tag that isn't in the map is none this upload still
            // waits for.
            const auto found = idsByTag.find(event.tagOrArrival);
            if (found == idsByTag.end())
                continue;
            const int id = found->second;
            idsByTag.erase(found);
            apply(plan->handedOver(id, event.mark, event.atMs));
        }
        // Tested after the queue, so an answer already waiting goes to the plan before the
        // time-out and may move the deadline.
        if (!plan->hasEnded() && deadline.has_value() && nowMs() >= *deadline)
            apply(plan->timeUp(nowMs()));
    }

    hub.getWireTap().setWatcher({});
    receiver.reset();
}

void UploadDriver::apply(Quorvel::Products::ZEPH::UploadPlan::Step step)
{
    // Tag 0, as the hub returns before it is prepared, is not noted: no hand-over will be matched
    // to that id.
    for (const auto& outgoing : step.send)
        if (const auto tag = hub.sendMidiMessage(outgoing.message); tag != 0)
            idsByTag[tag] = outgoing.id;
    if (step.deadline.has_value())
        deadline = step.deadline;

    if (step.stored.has_value())
    {
        // Moves the baseline for tell(): only outputs that get stuck after this preset count
        // against a later failure.
        stuckOutputsSeen = hub.getStuckOutputCount();
        if (reports.stored)
            reports.stored(*step.stored);
        if (reports.progress)
            reports.progress(step.progress);
    }
    if (step.retrying.has_value())
    {
        tell(*step.retrying);
        // On a stall the plan gets outputStalled() and no retry is reported; the nested apply()
        // carries out the step that follows, so this one ends here.
        if (step.retrying->driverStalled)
        {
            apply(plan->outputStalled(nowMs()));
            return;
        }
        if (reports.retrying)
            reports.retrying(*step.retrying, step.attempt);
    }
    if (step.finished.has_value())
    {
        deadline.reset();
        tell(*step.finished);
        // Busy is cleared first, so the completion handler runs after the hub has been released.
        hub.setBusy(false, {}, 0.0f);
        if (reports.completion)
            reports.completion(*step.finished);
    }
}

void UploadDriver::tell(UploadResult& result)
{
    // A message the driver never took fails like one the device never answered; the result tells them apart, as
    // they call for different remedies.
    if (result.succeeded || result.stoppedByClosing)
        return;
    result.driverStalled = result.driverStalled || hub.isOutputStalled(Timeouts::stalledSendMs) ||
                           hub.getStuckOutputCount() != stuckOutputsSeen;
}

} // namespace Quorvel::ZEPH
