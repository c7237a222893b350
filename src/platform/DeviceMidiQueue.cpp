#include "DeviceMidiQueue.h"

namespace Quorvel::Platform
{

DeviceMidiQueue::DeviceMidiQueue(int reservedBytes, int reservedMessages)
{
    waiting.ensureSize(static_cast<size_t>(reservedBytes));
    waitingNumbers.ensureStorageAllocated(reservedMessages);
}

void DeviceMidiQueue::add(const juce::MidiMessage& message)
{
    // All at position 0: a MidiBuffer keeps events of one position in the order they were added.
    const juce::SpinLock::ScopedLockType sl(lock);
    waiting.addEvent(message, 0);
    waitingNumbers.add(++arrived);
}

void DeviceMidiQueue::takeAll(juce::MidiBuffer& destination, juce::Array<juce::uint64>& arrivals)
{
    destination.clear();
    arrivals.clearQuick();
    {
        // Swaps under the lock: the input thread's next message goes into the (reserved) storage handed back.
        const juce::SpinLock::ScopedLockType sl(lock);
        waiting.swapWith(destination);
        waitingNumbers.swapWith(arrivals);
    }
}

} // namespace Quorvel::Platform
