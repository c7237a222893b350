#pragma once

#include "../presets/UploadPlan.h"

#include <juce_core/juce_core.h>

#include <deque>
#include <map>
#include <mutex>

namespace Quorvel::ZEPH
{

class ZEPHAudioProcessor;

/**
    Runs an upload's plan against the device: one thread of its own (never the message thread, whose modal loops
    must not hold the upload up), one receiver for every SysEx payload of the upload, queued with its arrival
    number, the wire tap's word on each message the MIDI driver takes, one deadline, and the hub's send path.
    Everything the upload decides, the plan decides; this only turns events into its calls and its steps into
    messages and reports.
*/
class UploadDriver final : private juce::Thread
{
public:
    using UploadResult = Quorvel::Products::ZEPH::UploadResult;

    /** What the driver reports, each on its own thread. */
    struct Reports
    {
        /** A preset was confirmed stored: which one. */
        std::function<void(int)> stored;
        /** A preset was confirmed stored: the progress (0.01 .. 0.9999993 for all 100). */
        std::function<void(float)> progress;
        /** A preset failed and is stored again: the failure and the attempt that follows (1..retries). */
        std::function<void(const UploadResult&, int)> retrying;
        /** Once, at the end. */
        std::function<void(const UploadResult&)> completion;
    };

    UploadDriver(ZEPHAudioProcessor& hub, std::unique_ptr<Quorvel::Products::ZEPH::UploadPlan> plan, Reports reports);
    /** Stops the upload, if it still runs, and waits for the thread. */
    ~UploadDriver() override;

    /** Starts the upload's thread. */
    void begin();
    /** Ends the upload at the exchange under way, reporting it as stopped (by Ctrl-C or a termination signal when
        interrupted); any thread. */
    void stop(bool interrupted = false);
    /** Blocks until the thread has ended. */
    void waitUntilEnded();

private:
    class Receiver;
    struct Event
    {
        bool handOver = false;
        juce::uint64 tagOrArrival = 0, mark = 0;
        juce::int64 atMs = 0;
        std::vector<juce::uint8> payload;
    };

    void run() override;
    void push(Event event);
    void apply(Quorvel::Products::ZEPH::UploadPlan::Step step);
    void tell(UploadResult& result);
    [[nodiscard]] static juce::int64 nowMs() noexcept;

    ZEPHAudioProcessor& hub;
    const std::unique_ptr<Quorvel::Products::ZEPH::UploadPlan> plan; // the upload thread's
    const Reports reports;
    std::unique_ptr<Receiver> receiver;

    std::mutex eventsLock;
    std::deque<Event> events; // under eventsLock
    juce::WaitableEvent wake;

    std::map<juce::uint64, int> idsByTag; // the upload thread's
    std::optional<juce::int64> deadline;  // the upload thread's
    int stuckOutputsSeen = 0;             // the upload thread's
    std::atomic<bool> stopRequested{false}, stopInterrupted{false};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(UploadDriver)
};

} // namespace Quorvel::ZEPH
