#include "UploadExplorer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

using Kitrestore::Testing::ExploredDevice;
using Kitrestore::Testing::Verdict;

namespace
{
/** A whole number from the environment, or fallback. */
long fromEnvironment(const char* name, long fallback)
{
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::strtol(text, nullptr, 10) : fallback;
}
} // namespace

// Devices the exploration or an audit found, as the explorer printed them: each must be counted honestly.
TEST(UploadExplorer, DevicesThatOnceFooledTheCountAreCountedHonestly)
{
    const char* rows[] = {
        // The audit's device: one message at a time, modality requests answered first, the first write's answer
        // copied at once, the kit of slot 50 refused once.
        "presets 2 from 49, latency 1+0, work 20, ahead, seed 1, doubled #2 +0, refused-once #32",
        "presets 2 from 49, latency 2+0, work 5, ahead, seed 109, doubled #21 +3",
        "presets 1 from 51, latency 30+23, work 0, seed 63062, doubled #1 +442, refused-always #16, doubled #12 +8",
    };
    for (const char* row : rows)
    {
        ExploredDevice device;
        ASSERT_TRUE(ExploredDevice::read(row, device)) << row;
        EXPECT_EQ(device.describe(), row) << "a row reads back as written";
        const auto verdict = explore(device, true);
        EXPECT_FALSE(verdict.isFault()) << row << ": " << Verdict::name(verdict.kind) << " " << verdict.detail << "\n"
                                        << verdict.trace;
    }
}

TEST(UploadExplorer, ReadsOnlyTheRowsItWrites)
{
    ExploredDevice device;
    for (const char* bad :
         {"", "presets 0 from 1, latency 1+0, work 0, seed 1", "presets 2 from 100, latency 1+0, work 0, seed 1",
          "presets 1 from 1, latency 1, work 0", "presets 1 from 1, latency 1+0, doubled 2 +0",
          "presets 1 from 1, latency 1+0, late #2", "presets 1 from 1, latency 1+0, sung #2"})
        EXPECT_FALSE(ExploredDevice::read(bad, device)) << bad;
}

// Draws devices from the model of behaviours and checks every claim the upload makes against what the device
// holds. KITRESTORE_EXPLORE sets how many (a few thousand by default), KITRESTORE_EXPLORE_FROM the first seed.
// A failure is shrunk to its smallest device and printed as a row for the table above.
TEST(UploadExplorer, EveryDrawnDeviceIsCountedHonestly)
{
    const long devices = fromEnvironment("KITRESTORE_EXPLORE", 4000);
    const auto first = static_cast<std::uint32_t>(fromEnvironment("KITRESTORE_EXPLORE_FROM", 1));
    std::map<Verdict::Kind, long> found;
    long blindSpots = 0, successes = 0;
    for (long i = 0; i < devices; ++i)
    {
        const auto seed = first + static_cast<std::uint32_t>(i);
        const auto device = ExploredDevice::draw(seed);
        const auto verdict = explore(device);
        successes += verdict.succeeded ? 1 : 0;
        if (!verdict.isFault())
            continue;
        if ((verdict.kind == Verdict::Kind::countedNotHeld || verdict.kind == Verdict::Kind::answerAfterSuccess) &&
            verdict.inAdmittedBlindSpot)
        {
            ++blindSpots;
            continue;
        }
        // The first two of each kind, shrunk.
        if (++found[verdict.kind] <= 2)
        {
            const auto smallest = shrink(device, verdict.kind);
            ADD_FAILURE() << "seed " << seed << ": " << Verdict::name(verdict.kind) << " (" << verdict.detail
                          << ")\n  drawn:    " << device.describe() << "\n  smallest: \"" << smallest.describe()
                          << "\",";
        }
    }
    std::printf("%-34s %10s\n", "devices explored", std::to_string(devices).c_str());
    std::printf("%-34s %10ld\n", "ended in success", successes);
    std::printf("%-34s %10ld\n", "admitted blind spot (apart)", blindSpots);
    for (const auto& [kind, count] : found)
        std::printf("%-34s %10ld\n", Verdict::name(kind), count);
}
