/*
 * Carries callables from posting threads to the message thread through a fixed ring of slots. Each
 * slot's sequence number says whose turn it is: equal to a position, it's free for that post; one
 * higher, it holds a call ready to be taken. Posters and takers claim positions by
 * compare-and-exchange, and each successful claim gives sole use of the slot until its sequence is
 * stored again. Every enqueue then triggers the async update that drains the ring.
 */
#include "QueueAsyncUpdater.h"

namespace Quorvel::Brisk
{

// Lets a mask stand in for the remainder: position 4096 & 4095 is slot 0 again.
static_assert((QueueAsyncUpdater::capacity & (QueueAsyncUpdater::capacity - 1)) == 0, "capacity must be a power of 2");

QueueAsyncUpdater::QueueAsyncUpdater()
    : slots(std::make_unique<std::array<Slot, capacity>>())
{
    for (std::size_t i = 0; i < capacity; ++i)
        (*slots)[i].sequence.store(i, std::memory_order_relaxed);
}

QueueAsyncUpdater::~QueueAsyncUpdater()
{
    // Calls still queued are destroyed with the slots, without being run.
    cancelPendingUpdate();
}

void QueueAsyncUpdater::post(std::function<void()> call)
{
    // Such a call runs ahead of those already waiting in the queue.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        call();
        return;
    }

    enqueue(std::move(call));
}

void QueueAsyncUpdater::postDeferred(std::function<void()> call)
{
    enqueue(std::move(call));
}

void QueueAsyncUpdater::enqueue(std::function<void()> call)
{
    auto position = enqueuePosition.load(std::memory_order_relaxed);
    for (;;)
    {
        auto& slot = (*slots)[position & (capacity - 1)];
        const auto sequence = slot.sequence.load(std::memory_order_acquire);

        if (sequence == position)
        {
            if (enqueuePosition.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
            {
                slot.call = std::move(call);
                // The release store publishes the call written just before it; a taker that reads
                // this number with acquire sees the whole callable.
                slot.sequence.store(position + 1, std::memory_order_release);
                break;
            }
        }
        else if (sequence < position)
        {
            // The slot still holds a call from one lap earlier: position 4096 finds sequence 1 in
            // slot 0 while call 0 is untaken.
            break; // full: the call is dropped
        }
        else
        {
            position = enqueuePosition.load(std::memory_order_relaxed);
        }
    }

    triggerAsyncUpdate();
}

bool QueueAsyncUpdater::tryPop(std::function<void()>& call)
{
    auto position = dequeuePosition.load(std::memory_order_relaxed);
    for (;;)
    {
        auto& slot = (*slots)[position & (capacity - 1)];
        const auto sequence = slot.sequence.load(std::memory_order_acquire);

        if (sequence == position + 1)
        {
            if (dequeuePosition.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
            {
                call = std::move(slot.call);
                slot.call = nullptr;
                // Frees the slot for the next lap: after position 0 it holds 4096, the number the
                // poster of position 4096 looks for.
                slot.sequence.store(position + capacity, std::memory_order_release);
                return true;
            }
        }
        else if (sequence < position + 1)
        {
            // Either the queue is empty or a poster has claimed the slot but not yet published;
            // that poster's own trigger brings another drain.
            return false;
        }
        else
        {
            position = dequeuePosition.load(std::memory_order_relaxed);
        }
    }
}

void QueueAsyncUpdater::runQueuedCalls()
{
    std::function<void()> call;
    // Goes on until the queue is empty, so calls queued by a running call are run in this same
    // pass.
    while (tryPop(call))
    {
        if (call)
            call();
        call = nullptr;
    }
}

void QueueAsyncUpdater::handleAsyncUpdate()
{
    runQueuedCalls();
}

} // namespace Quorvel::Brisk
