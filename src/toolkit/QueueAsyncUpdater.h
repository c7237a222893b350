#pragma once

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

namespace Quorvel::Brisk
{

/**
    Runs callables on the message thread: at once when the caller is the message thread, otherwise through a
    bounded lock-free queue drained by an AsyncUpdater. Any thread may post; a full queue drops the call.
*/
class QueueAsyncUpdater : private juce::AsyncUpdater
{
public:
    /** Number of calls that can wait at once. */
    static constexpr std::size_t capacity = 4096;

    QueueAsyncUpdater();
    ~QueueAsyncUpdater() override;

    /** Runs call on the message thread; synchronously if this already is the message thread. */
    void post(std::function<void()> call);

    /** Queues call for the message thread even when called on it, so that it runs after the caller returns. */
    void postDeferred(std::function<void()> call);

    /** Runs every queued call now; must be called on the message thread. */
    void runQueuedCalls();

private:
    void handleAsyncUpdate() override;
    void enqueue(std::function<void()> call);
    bool tryPop(std::function<void()>& call);

    struct Slot
    {
        std::atomic<std::uint64_t> sequence{0};
        std::function<void()> call;
    };

    std::unique_ptr<std::array<Slot, capacity>> slots;
    std::atomic<std::uint64_t> enqueuePosition{0};
    std::atomic<std::uint64_t> dequeuePosition{0};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QueueAsyncUpdater)
};

} // namespace Quorvel::Brisk
