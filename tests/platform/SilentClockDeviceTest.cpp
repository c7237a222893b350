#include <platform/SilentClockDevice.h>

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

using Quorvel::Platform::SilentClockDevice;

namespace
{
/** Records the blocks it is given, and when the first came. */
class BlockRecorder final : public juce::AudioIODeviceCallback
{
public:
    void audioDeviceIOCallbackWithContext(const float* const*, int, float* const*, int, int numSamples,
                                          const juce::AudioIODeviceCallbackContext&) override
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (samples == 0)
            first = std::chrono::steady_clock::now();
        samples += numSamples;
        largest = std::max(largest, numSamples);
    }
    void audioDeviceAboutToStart(juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    std::mutex lock;
    std::chrono::steady_clock::time_point first;
    long long samples = 0;
    int largest = 0;
};

/** Restores the shared resting flag, whatever a test did to it. */
struct RestingFlag
{
    ~RestingFlag() { SilentClockDevice::allowResting(false); }
};
} // namespace

TEST(SilentClockDevice, RestingKeepsRealTimeInBufferSizedBlocks)
{
    const RestingFlag restore;
    SilentClockDevice::allowResting(true);

    SilentClockDevice device;
    juce::BigInteger outputs;
    outputs.setRange(0, 2, true);
    ASSERT_TRUE(device.open({}, outputs, SilentClockDevice::clockRate, 1024).isEmpty());
    BlockRecorder recorder;
    device.start(&recorder);

    // Several resting periods' worth of samples (a generous wait: a loaded machine may be slow to schedule).
    const auto enough = 4LL * SilentClockDevice::restingBlockSamples;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;)
    {
        {
            const std::lock_guard<std::mutex> guard(recorder.lock);
            if (recorder.samples >= enough)
                break;
        }
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    device.stop();
    device.close();

    // No block is longer than the buffer the callback was promised, and the clock never runs ahead of real time:
    // the samples handed out fit into the time since the first block, plus that block.
    const std::lock_guard<std::mutex> guard(recorder.lock);
    EXPECT_LE(recorder.largest, 1024);
    const auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - recorder.first).count();
    EXPECT_LE(static_cast<double>(recorder.samples), elapsed * SilentClockDevice::clockRate + 1024.0);
}
