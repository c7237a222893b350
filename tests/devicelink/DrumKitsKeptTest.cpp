/*
 * Runs keeping and restoring of drum kits against a simulated drum machine whose memory the tests
 * can read directly. The first test takes the whole round: it reads four kits over the link, saves
 * them to a file, uploads factory presets over the same slots, then loads the file and restores
 * from it. The simulator's own slot contents, copied before the upload, are the reference at both
 * ends. The second test injects one fault per case and checks how the reading ends and what it
 * keeps.
 */
#include "support/KitRuns.h"

#include <presets/KitBackup.h>
#include <presets/ProgramLog.h>
#include <presets/UploadPlan.h>
#include <toolkit/SameBytes.h>

#include <gtest/gtest.h>

using namespace Kitrestore::Testing;
using Quorvel::Products::ZEPH::KitBackup;
using Quorvel::Products::ZEPH::KitsToKeep;
using Quorvel::Products::ZEPH::UploadResult;

namespace
{
constexpr int retries = Quorvel::Products::ZEPH::UploadPlan::defaultRetries;

} // namespace

// The owner's kits, kept before the factory presets replace them, go back byte for byte; the factory patterns stay.
TEST(DrumKits, KitsKeptBeforeAnUploadArePutBackByteForByte)
{
    DeviceHarness harness;
    connectPlayingKit7(harness);
    auto& model = harness.device->model();
    // Two slots with equal contents must still give two records, each under its own slot number.
    model.setKitSlot(37, zephsim::ZephDrumModel::defaultKit(1)); // slot 37 holds what slot 1 holds
    std::map<int, zephsim::Bytes> owners;
    // Copied straight from the model, so the reference does not depend on the reading under test;
    // it has to happen before the upload overwrites these slots.
    for (const int n : {1, 36, 37, 38})
        owners[n] = model.kitSlot(n);

    const auto kept = readKits(harness, {1, 36, 37, 38});
    ASSERT_EQ(kept.reading, KitsToKeep::Reading::read);
    ASSERT_EQ(kept.backup.slots(), (juce::Array<int>{1, 36, 37, 38}));
    for (const auto& kit : kept.backup.kits)
        EXPECT_EQ(kit.record, zephsim::toMemoryBlock(owners[kit.slot])) << kit.slot;
    // A selection has no answer: the sequence ends as it is sent, and the device takes it a moment later.
    EXPECT_TRUE(pumpUntil([&] { return model.currentKit() == 7; }, 10000)) << "the owner's kit is selected again";
    const auto file = harness.processor->keepKits(kept);
    ASSERT_TRUE(file.has_value());

    const auto uploaded =
        waitForUpload(harness,
                      [&](auto completion) {
                          return harness.processor->startUpload({}, completion, {1, 36, 37, 38}, retries, {}, true);
                      });
    ASSERT_TRUE(uploaded.succeeded());
    // Without this check the comparison after the restore would also pass if the upload had left
    // the owner's kits in place.
    for (const int n : {1, 36, 37, 38})
        ASSERT_TRUE(slotHoldsFactoryPreset(model, n)) << n;

    // The restore works from the file, not from the kits still in memory, so the byte comparison
    // below covers saving and loading too.
    const auto loaded = KitBackup::load(*file);
    ASSERT_TRUE(loaded.backup.has_value());
    const auto restored =
        waitForUpload(harness, [&](auto completion)
                      { return harness.processor->startKitRestore(*loaded.backup, {}, completion, retries); });
    ASSERT_TRUE(restored.succeeded()) << restored.describeFailure();
    EXPECT_EQ(restored.kitCheck, UploadResult::KitCheck::matched);
    EXPECT_EQ(restored.kitsMatched, 4);
    for (const int n : {1, 36, 37, 38})
    {
        EXPECT_EQ(model.kitSlot(n), owners[n]) << n;
        EXPECT_TRUE(Quorvel::Brisk::sameBytes(zephsim::toMemoryBlocks(model.patternSlot(n)),
                                              Quorvel::Products::ZEPH::FactoryCatalogue::patternBlocks(n)))
            << "the pattern stays the factory one: " << n;
    }
    EXPECT_TRUE(pumpUntil([&] { return model.currentKit() == 7; }, 10000)) << model.currentKit();
    const auto log = harness.processor->logFile().loadFileAsString();
    EXPECT_TRUE(log.contains("kept in " + file->getFullPathName())) << log;
}

// What the device does when asked for its kits decides whether they can be kept.
TEST(DrumKits, ADeviceThatDoesNotShowOrGiveItsKitsKeepsNone)
{
    struct Case
    {
        const char* what;
        // Changes a default set of faults, so each case differs from a healthy device in one
        // setting.
        std::function<void(zephsim::Faults&)> fault;
        KitsToKeep::Reading reading;
    };
    const Case cases[] = {
        {"selection ignored", [](zephsim::Faults& f) { f.selectionIgnored = true; }, KitsToKeep::Reading::notShown},
        {"every read refused", [](zephsim::Faults& f) { f.kitReadsRefused = -1; }, KitsToKeep::Reading::unanswered},
        {"one read refused, asked again", [](zephsim::Faults& f) { f.kitReadsRefused = 1; }, KitsToKeep::Reading::read},
        {"one read unanswered, asked again", [](zephsim::Faults& f) { f.kitReadsUnanswered = 1; },
         KitsToKeep::Reading::read},
        {"a notice after each selection", [](zephsim::Faults& f) { f.noticeAfterSelection = true; },
         KitsToKeep::Reading::read},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        DeviceHarness harness;
        connectPlayingKit7(harness);
        zephsim::Faults faults;
        c.fault(faults);
        // Set only after connecting, so the fault meets the kit reading and not the connection.
        harness.device->model().setFaults(faults);
        const auto kept = readKits(harness, {5, 6});
        EXPECT_EQ(kept.reading, c.reading);
        // A reading is kept whole or not at all: slots 5 and 6 give two kits or none, never one.
        EXPECT_EQ(kept.backup.kits.size(), c.reading == KitsToKeep::Reading::read ? 2u : 0u);
        for (const auto& kit : kept.backup.kits)
            EXPECT_EQ(kit.record, zephsim::toMemoryBlock(harness.device->model().kitSlot(kit.slot)));
        // Holds for the failed readings too: whatever the outcome, the mirror has to come back to
        // kit 7.
        ASSERT_TRUE(pumpUntil([&] { return harness.processor->getMirror().getCurrentKit() == 7; }, 5000));
    }
}
