#pragma once

#include "../toolkit/Stopwatch.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

namespace Quorvel::ZEPH
{

/**
    Counts completed device exchanges for a thread that waits for them. Completions hold a share of the state,
    so an exchange may still complete after the waiting thread has gone. Unlike a bare event, no completion is
    lost when several arrive before the next wait.
*/
class ExchangeSignal
{
public:
    ExchangeSignal()
        : state(std::make_shared<State>())
    {
    }

    /** A completion callable for one exchange: counts and wakes the waiter. */
    [[nodiscard]] std::function<void()> completion() const
    {
        return [s = state]
        {
            ++s->count;
            s->event.signal();
        };
    }

    /** Waits until at least total exchanges have completed, or timeoutMs passes; true if they did. */
    bool waitForTotal(int total, int timeoutMs) const
    {
        const Brisk::Stopwatch stopwatch;
        while (state->count.load() < total)
        {
            const auto remaining = stopwatch.remainingMs(timeoutMs);
            if (remaining == 0)
                return state->count.load() >= total;
            state->event.wait(remaining);
        }
        return true;
    }

    /** Completions so far. */
    [[nodiscard]] int total() const noexcept { return state->count.load(); }

private:
    struct State
    {
        std::atomic<int> count{0};
        juce::WaitableEvent event;
    };

    std::shared_ptr<State> state;
};

} // namespace Quorvel::ZEPH
