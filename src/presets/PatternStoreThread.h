#pragma once

#include "../devicelink/ZEPHDrum.h"

namespace Quorvel::Products::ZEPH
{

/**
    Stores one pattern into a pattern slot, one block write per block, the highest block first, each sent once the
    one before it was acknowledged. It reports whether every acknowledgement came, and which did not.
*/
class ZEPHDrum::PatternStoreThread final : public juce::Thread
{
public:
    PatternStoreThread(ZEPHDrum& processor, juce::Array<juce::MemoryBlock> blocks, int slot);
    ~PatternStoreThread() override;

    void run() override;

    /** True once the thread has ended with every block acknowledged. */
    [[nodiscard]] bool storedEveryBlock() const noexcept { return stored.load(); }
    /** Waits until run() has ended, at most timeoutMs (-1: no limit); true if it has. */
    bool waitUntilEnded(int timeoutMs) const { return ended.wait(timeoutMs); }
    /** The block whose acknowledgement did not come; -1 while none is missing. */
    [[nodiscard]] int getUnacknowledgedBlock() const noexcept { return unacknowledged.load(); }

private:
    ZEPHDrum& processor;
    const juce::Array<juce::MemoryBlock> blocks;
    const int slot;
    std::atomic<bool> stored{false};
    std::atomic<int> unacknowledged{-1};
    juce::WaitableEvent ended{true}; // stays signalled once run() is over

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PatternStoreThread)
};

} // namespace Quorvel::Products::ZEPH
