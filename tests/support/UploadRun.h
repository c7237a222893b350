#pragma once

#include "DeviceHarness.h"

#include <presets/FactoryCatalogue.h>

#include <mutex>

namespace Kitrestore::Testing
{

/** Runs the factory upload on a harness and records what it reported. */
class UploadRun
{
public:
    explicit UploadRun(DeviceHarness& h)
        : harness(h)
    {
    }

    /** Starts the upload of presets (all 100 when empty), storing a failed preset again up to retries times. */
    bool start(juce::Array<int> presets = {}, int retries = 0)
    {
        return harness.processor->startUpload(
            [this](float value)
            {
                const std::lock_guard<std::mutex> guard(lock);
                progress.push_back(value);
            },
            [this](const Quorvel::Products::ZEPH::UploadResult& outcome)
            {
                {
                    const std::lock_guard<std::mutex> guard(lock);
                    ended = outcome;
                }
                result = outcome.succeeded() ? 1 : 0;
                completions++;
            },
            std::move(presets), retries, [this](const Quorvel::Products::ZEPH::UploadResult&, int) { ++retried; });
    }

    /** How the upload ended; read after waitForEnd(). */
    Quorvel::Products::ZEPH::UploadResult outcome()
    {
        const std::lock_guard<std::mutex> guard(lock);
        return ended;
    }

    /** Waits until the upload has reported its result and its thread object is gone. */
    bool waitForEnd(int timeoutMs = 180000)
    {
        return pumpUntil([this] { return result.load() >= 0 && !harness.processor->isUploading(); }, timeoutMs);
    }

    std::vector<float> progressValues()
    {
        const std::lock_guard<std::mutex> guard(lock);
        return progress;
    }

    DeviceHarness& harness;
    std::atomic<int> result{-1};
    std::atomic<int> completions{0};
    /** How many times a preset was stored again. */
    std::atomic<int> retried{0};

private:
    std::mutex lock;
    std::vector<float> progress;
    Quorvel::Products::ZEPH::UploadResult ended;
};

/** Factory kit n as the catalogue holds it. */
inline zephsim::Bytes factoryKit(int n)
{
    const auto kit = Quorvel::Products::ZEPH::FactoryCatalogue::kit(n);
    const auto* data = static_cast<const std::uint8_t*>(kit.getData());
    return zephsim::Bytes(data, data + kit.getSize());
}

/** Whether slot n of the simulated device holds factory kit n and factory pattern n. */
inline bool slotHoldsFactoryPreset(zephsim::ZephDrumModel& model, int n)
{
    return Quorvel::Products::ZEPH::FactoryCatalogue::holdsPreset(n, zephsim::toMemoryBlock(model.kitSlot(n)),
                                                                  zephsim::toMemoryBlocks(model.patternSlot(n)));
}

} // namespace Kitrestore::Testing
