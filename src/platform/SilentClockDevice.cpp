/*
 * A thread stands in for a sound card: it works out from a steady clock how many samples are due
 * and hands the callback cleared buffers of that length. open() fixes the rate and block size,
 * start() publishes the callback and launches the thread, and stop() takes the callback back and
 * ends the thread. A wake goes through runningLock to the playing device, then sets a flag under
 * wakeLock that ends the thread's wait early.
 */
#include "SilentClockDevice.h"

#include <atomic>

namespace Quorvel::Platform
{
namespace
{
// The one silent clock that is playing, for wakeRunning(); the lock keeps it alive while it is woken.
juce::CriticalSection runningLock;
SilentClockDevice* running = nullptr;
std::atomic<bool> restingAllowed{false};
} // namespace

void SilentClockDevice::allowResting(bool mayRest) noexcept
{
    // Relaxed order is enough, since no other data is published with the flag; a change made
    // during a wait applies from the next round.
    restingAllowed.store(mayRest, std::memory_order_relaxed);
}

bool SilentClockDevice::isRestingAllowed() noexcept
{
    return restingAllowed.load(std::memory_order_relaxed);
}

void SilentClockDevice::wakeRunning()
{
    const juce::ScopedLock sl(runningLock);
    if (running != nullptr)
        running->wakeUp();
}

void SilentClockDevice::wakeUp()
{
    {
        // Set under the lock that the wait holds while it checks the flag, so a wake that comes
        // just before the thread sleeps is not lost.
        const std::lock_guard<std::mutex> guard(wakeLock);
        woken = true;
    }
    wakeSignal.notify_one();
}

SilentClockDevice::SilentClockDevice()
    : juce::AudioIODevice(deviceName, deviceName)
    , juce::Thread("SilentClock")
{
}

SilentClockDevice::~SilentClockDevice()
{
    // The thread has to end here, while the locks and the buffer it uses still exist.
    close();
}

juce::StringArray SilentClockDevice::getOutputChannelNames()
{
    return {"Left", "Right"};
}

juce::StringArray SilentClockDevice::getInputChannelNames()
{
    return {};
}

juce::Array<double> SilentClockDevice::getAvailableSampleRates()
{
    return {clockRate};
}

juce::Array<int> SilentClockDevice::getAvailableBufferSizes()
{
    return {64, 128, 256, 512, 1024};
}

int SilentClockDevice::getDefaultBufferSize()
{
    return 1024; // 10.7 ms at the clock's rate, like a sound card with a relaxed buffer; replies wake it sooner
}

juce::String SilentClockDevice::open(const juce::BigInteger&, const juce::BigInteger& outputChannels,
                                     double newSampleRate, int bufferSizeSamples)
{
    close();
    sampleRate = newSampleRate > 0.0 ? newSampleRate : clockRate;
    bufferSize = bufferSizeSamples > 0 ? bufferSizeSamples : getDefaultBufferSize();
    activeOutputs = outputChannels;
    // Keeps the first two channels at most: with channels 0 to 3 requested, 4 bits from bit 2 on
    // are cleared and 0 and 1 stay. With none requested the highest bit is -1 and the length 0.
    activeOutputs.setRange(2, activeOutputs.getHighestBit() + 1, false);
    // run() never hands out more than bufferSize samples at a time, so this storage fits its
    // largest block.
    buffer.setSize(2, bufferSize);
    opened = true;
    return {};
}

void SilentClockDevice::close()
{
    stop();
    opened = false;
}

bool SilentClockDevice::isOpen()
{
    return opened;
}

void SilentClockDevice::start(juce::AudioIODeviceCallback* newCallback)
{
    if (!opened || newCallback == nullptr)
        return;

    stop();
    // The callback is prepared before it is published below, so no block can reach it unprepared.
    newCallback->audioDeviceAboutToStart(this);
    {
        const juce::ScopedLock sl(callbackLock);
        callback = newCallback;
    }
    startThread(juce::Thread::Priority::high);
    const juce::ScopedLock sl(runningLock);
    running = this;
}

void SilentClockDevice::stop()
{
    {
        // Unregistering first waits out a wake in progress; after it wakeRunning() no longer
        // reaches this device.
        const juce::ScopedLock sl(runningLock);
        if (running == this)
            running = nullptr;
    }
    juce::AudioIODeviceCallback* previous = nullptr;
    {
        // Waits for a block in progress; after the swap run() finds no callback and returns.
        const juce::ScopedLock sl(callbackLock);
        previous = callback;
        callback = nullptr;
    }

    signalThreadShouldExit();
    // The thread sleeps on wakeSignal, which the exit flag alone does not signal. If no thread is
    // running, the wake stays set and the next run's first block is a short, woken one.
    wakeUp();
    stopThread(5000);

    // Called without the lock and after the last block; a second stop() finds null here and tells
    // nobody twice.
    if (previous != nullptr)
        previous->audioDeviceStopped();
}

bool SilentClockDevice::isPlaying()
{
    const juce::ScopedLock sl(callbackLock);
    return callback != nullptr;
}

juce::String SilentClockDevice::getLastError()
{
    return {};
}

int SilentClockDevice::getCurrentBufferSizeSamples()
{
    return bufferSize;
}

double SilentClockDevice::getCurrentSampleRate()
{
    return sampleRate;
}

int SilentClockDevice::getCurrentBitDepth()
{
    return 32;
}

juce::BigInteger SilentClockDevice::getActiveOutputChannels() const
{
    return activeOutputs;
}

juce::BigInteger SilentClockDevice::getActiveInputChannels() const
{
    return {};
}

int SilentClockDevice::getOutputLatencyInSamples()
{
    return bufferSize;
}

int SilentClockDevice::getInputLatencyInSamples()
{
    return 0;
}

void SilentClockDevice::run()
{
    using Clock = std::chrono::steady_clock;
    // Due times are computed from this one start and the total played, so late wakes do not add up
    // to drift.
    const auto start = Clock::now();
    double played = 0.0; // samples handed out since the start
    const auto timeAfter = [&](double samples)
    {
        return start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(samples / sampleRate));
    };

    while (!threadShouldExit())
    {
        // A block is due when the samples played so far run out, or, when woken, as soon as a block would be long
        // enough to be drained.
        const int pace =
            restingAllowed.load(std::memory_order_relaxed) ? juce::jmax(bufferSize, restingBlockSamples) : bufferSize;
        {
            std::unique_lock<std::mutex> guard(wakeLock);
            // A flag that is already set returns at once, and a spurious wake goes back to
            // waiting. Several wakes before this point merge into one block.
            wakeSignal.wait_until(guard, timeAfter(played + pace), [this] { return woken; });
            const bool wasWoken = woken;
            woken = false;
            guard.unlock();
            if (wasWoken)
                std::this_thread::sleep_until(timeAfter(played + wokenBlockSamples));
        }
        if (threadShouldExit())
            return;

        // The blocks cover the time since the last one: at least a sample, at most a buffer each, back to back.
        auto owed = std::chrono::duration<double>(Clock::now() - start).count() * sampleRate - played;
        // With a pace of 1024 and 20000 samples owed, 18976 are skipped and one block of 1024 is
        // played.
        if (owed > 10.0 * pace)
        {
            played += owed - pace; // after a stall, carry on from now instead of racing through the backlog
            owed = pace;
        }
        // While resting with 1024-sample buffers, 4100 owed samples become four blocks; the
        // remaining 4 are not counted as played and so fall to the next round.
        do
        {
            const int numSamples = juce::jlimit(1, bufferSize, static_cast<int>(owed));
            {
                // Held for the whole callback, so that stop() cannot return while a block is still
                // using it.
                const juce::ScopedLock sl(callbackLock);
                if (callback == nullptr)
                    return;

                buffer.clear();
                float* outputs[] = {buffer.getWritePointer(0), buffer.getWritePointer(1)};
                callback->audioDeviceIOCallbackWithContext(nullptr, 0, outputs, 2, numSamples, {});
            }
            played += numSamples;
            owed -= numSamples;
        } while (owed >= bufferSize && !threadShouldExit());
    }
}

SilentClockDeviceType::SilentClockDeviceType()
    : juce::AudioIODeviceType(SilentClockDevice::deviceName)
{
}

juce::StringArray SilentClockDeviceType::getDeviceNames(bool wantInputNames) const
{
    if (wantInputNames)
        return {};
    return {SilentClockDevice::deviceName};
}

int SilentClockDeviceType::getDefaultDeviceIndex(bool forInput) const
{
    return forInput ? -1 : 0;
}

int SilentClockDeviceType::getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const
{
    return (!asInput && dynamic_cast<SilentClockDevice*>(device) != nullptr) ? 0 : -1;
}

juce::AudioIODevice* SilentClockDeviceType::createDevice(const juce::String& outputDeviceName,
                                                         const juce::String& inputDeviceName)
{
    // Two empty names ask for the default, which is this clock; an unknown output name gives null.
    if (outputDeviceName == SilentClockDevice::deviceName || (outputDeviceName.isEmpty() && inputDeviceName.isEmpty()))
        return new SilentClockDevice();
    return nullptr;
}

} // namespace Quorvel::Platform
