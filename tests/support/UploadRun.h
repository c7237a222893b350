#pragma once

#include "DeviceHarness.h"

#include <ZEPHResources.h>
#include <devicedata/PatternPreset.h>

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

    bool start()
    {
        return harness.processor->startUpload(
            [this](float value)
            {
                const std::lock_guard<std::mutex> guard(lock);
                progress.push_back(value);
            },
            [this](bool success)
            {
                result = success ? 1 : 0;
                completions++;
            });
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

private:
    std::mutex lock;
    std::vector<float> progress;
};

/** Factory kit n as the catalogue holds it. */
inline zephsim::Bytes factoryKit(int n)
{
    int size = 0;
    const auto name = "_" + juce::String(n) + "_zephdrp";
    const auto* data = reinterpret_cast<const std::uint8_t*>(ZEPHResources::getNamedResource(name.toRawUTF8(), size));
    return zephsim::Bytes(data, data + size);
}

/** Factory pattern n as the catalogue holds it, in the device's form. */
inline zephsim::Pattern factoryPattern(int n)
{
    int size = 0;
    const auto name = "_" + juce::String(n) + "_zephdrpt";
    const auto* data = ZEPHResources::getNamedResource(name.toRawUTF8(), size);
    const auto blocks = Quorvel::ZEPH::PatternPreset::toBlocks(data, static_cast<size_t>(size));
    zephsim::Pattern pattern;
    for (int i = 0; i < blocks.size() && i < 13; ++i)
    {
        const auto* bytes = static_cast<const std::uint8_t*>(blocks.getReference(i).getData());
        pattern[static_cast<size_t>(i)] = zephsim::Bytes(bytes, bytes + blocks.getReference(i).getSize());
    }
    return pattern;
}

/** Whether slot n of the simulated device holds factory kit n and factory pattern n. */
inline bool slotHoldsFactoryPreset(zephsim::ZephDrumModel& model, int n)
{
    return model.kitSlot(n) == factoryKit(n) && model.patternSlot(n) == factoryPattern(n);
}

} // namespace Kitrestore::Testing
