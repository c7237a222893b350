/*
 * Hands SysEx from post() to the handler through a ring that the inbox's own thread empties. The
 * two sides meet only in the ring, the wake event and the counters, which waitUntilHandled()
 * compares. Closing lets the handler finish its message before the thread ends.
 */
#include "SysExInbox.h"
#include "Timeouts.h"

#include <toolkit/Stopwatch.h>

#include <vector>

namespace Quorvel::Platform
{

SysExInbox::SysExInbox(Handler toCall)
    : juce::Thread("SysExInbox")
    , handler(std::move(toCall))
{
    startThread();
}

SysExInbox::~SysExInbox()
{
    close();
}

bool SysExInbox::post(const juce::uint8* data, int size, juce::uint64 arrival) noexcept
{
    if (!ring.push(data, size, arrival))
    {
        ++dropped;
        return false;
    }
    ++posted;
    wake.signal();
    return true;
}

void SysExInbox::close()
{
    signalThreadShouldExit();
    wake.signal();
    stopThread(-1);
}

bool SysExInbox::waitUntilHandled(int timeoutMs) const
{
    const Brisk::Stopwatch stopwatch;
    const auto target = posted.load();
    while (handled.load() < target)
    {
        if (stopwatch.remainingMs(timeoutMs) == 0 || !isThreadRunning())
            return false;
        juce::Thread::sleep(Quorvel::Platform::Timeouts::catchUpPollMs);
    }
    return true;
}

void SysExInbox::run()
{
    std::vector<juce::uint8> message;
    juce::uint64 arrival = 0;
    while (!threadShouldExit())
    {
        if (ring.pop(message, arrival))
        {
            handler(message.data(), static_cast<int>(message.size()), arrival);
            ++handled;
        }
        else
        {
            // A signal that comes between the failed pop and this wait is kept by the event, so no
            // message is slept over.
            wake.wait(-1);
        }
    }
}

} // namespace Quorvel::Platform
