#include "DeviceMidiQueue.h"

namespace Quorvel::ZEPH
{

DeviceMidiQueue::DeviceMidiQueue(int reservedBytes)
{
    waiting.ensureSize(static_cast<size_t>(reservedBytes));
}

void DeviceMidiQueue::add(const juce::MidiMessage& message)
{
    const juce::SpinLock::ScopedLockType sl(lock);
    waiting.addEvent(message, position++);
}

void DeviceMidiQueue::takeAll(juce::MidiBuffer& destination)
{
    destination.clear();
    {
        // A swap under the lock: the input thread's next message goes into the (reserved) buffer handed back.
        const juce::SpinLock::ScopedLockType sl(lock);
        waiting.swapWith(destination);
        position = 0;
    }
}

bool DeviceMidiQueue::isEmpty() const
{
    const juce::SpinLock::ScopedLockType sl(lock);
    return waiting.isEmpty();
}

} // namespace Quorvel::ZEPH
