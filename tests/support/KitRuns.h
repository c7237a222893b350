#pragma once

// What the drum processor's kit tests share: the device as they connect it, and the keeping, an upload and a
// restore run to their end.

#include "UploadRun.h"

#include <presets/KitBackup.h>
#include <presets/UploadPlan.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace Kitrestore::Testing
{

/** Connects the harness's device, playing kit 7 with pattern 4. */
inline void connectPlayingKit7(DeviceHarness& harness)
{
    harness.device->model().setIdentity(false, 4, 7);
    ASSERT_TRUE(harness.startEngine());
    ASSERT_TRUE(harness.connect(5000));
    harness.device->waitUntilIdle();
}

/** Reads the kits of slots to keep them, and waits for the end. */
inline Quorvel::Products::ZEPH::KitsToKeep readKits(DeviceHarness& harness, juce::Array<int> slots)
{
    std::atomic<bool> ended{false};
    Quorvel::Products::ZEPH::KitsToKeep kits;
    std::mutex lock;
    EXPECT_TRUE(harness.processor->readKitsToKeep(std::move(slots),
                                                  [&](const Quorvel::Products::ZEPH::KitsToKeep& read)
                                                  {
                                                      const std::lock_guard<std::mutex> guard(lock);
                                                      kits = read;
                                                      ended = true;
                                                  }));
    EXPECT_TRUE(pumpUntil([&] { return ended.load() && !harness.processor->isTransferRunning(); }, 120000));
    const std::lock_guard<std::mutex> guard(lock);
    return kits;
}

/** Runs an upload or restore that start begins with the completion it is given, and waits for the end. */
template <typename Start>
Quorvel::Products::ZEPH::UploadResult waitForUpload(DeviceHarness& harness, Start start)
{
    std::atomic<bool> ended{false};
    Quorvel::Products::ZEPH::UploadResult result;
    std::mutex lock;
    EXPECT_TRUE(start(
        [&](const Quorvel::Products::ZEPH::UploadResult& outcome)
        {
            const std::lock_guard<std::mutex> guard(lock);
            result = outcome;
            ended = true;
        }));
    EXPECT_TRUE(pumpUntil([&] { return ended.load() && !harness.processor->isUploading(); }, 120000));
    const std::lock_guard<std::mutex> guard(lock);
    return result;
}

/** Uploads presets with the default retries and the kits read back, and waits for the end. */
inline Quorvel::Products::ZEPH::UploadResult uploadReadingBack(DeviceHarness& harness, juce::Array<int> presets)
{
    return waitForUpload(harness,
                         [&](std::function<void(const Quorvel::Products::ZEPH::UploadResult&)> done)
                         {
                             return harness.processor->startUpload({}, std::move(done), presets,
                                                                   Quorvel::Products::ZEPH::UploadPlan::defaultRetries,
                                                                   {}, true);
                         });
}

} // namespace Kitrestore::Testing
