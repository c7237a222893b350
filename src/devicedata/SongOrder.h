#pragma once

#include "SongRecord.h"

namespace Quorvel::ZEPH
{

/** The song order as the mirror keeps it: a pattern number for each of the 64 positions, -1 where empty. Any
    thread. */
class SongOrder
{
public:
    SongOrder() { order.insertMultiple(0, -1, SongRecord::positions); }

    /** A copy of the order. */
    [[nodiscard]] juce::Array<int> get() const
    {
        const juce::SpinLock::ScopedLockType sl(lock);
        return order;
    }

    /** Replaces the order: positions past the 64th are dropped, missing ones empty. */
    void set(const juce::Array<int>& newOrder)
    {
        juce::Array<int> fitted;
        for (int i = 0; i < SongRecord::positions; ++i)
            fitted.add(i < newOrder.size() ? newOrder[i] : -1);
        const juce::SpinLock::ScopedLockType sl(lock);
        order.swapWith(fitted);
    }

private:
    mutable juce::SpinLock lock;
    juce::Array<int> order; // under lock
};

} // namespace Quorvel::ZEPH
