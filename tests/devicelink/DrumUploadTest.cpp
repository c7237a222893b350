#include "support/UploadRun.h"

#include <presets/UploadPlan.h>
#include <presets/UploadRecord.h>

#include <gtest/gtest.h>

#include <functional>

using namespace Kitrestore::Testing;

namespace
{

/** The payloads the device received, in order. */
std::vector<zephsim::Bytes> requests(DeviceHarness& harness)
{
    std::vector<zephsim::Bytes> result;
    for (const auto& m : harness.device->trace().messages(zephsim::Direction::toDevice))
        if (m.size() > 7 && m[0] == 0xF0)
            result.push_back(payloadOf(m));
    return result;
}

void connect(DeviceHarness& harness)
{
    ASSERT_TRUE(harness.startEngine());
    ASSERT_TRUE(harness.connect(5000));
    harness.device->waitUntilIdle();
    harness.device->trace().clear();
}

} // namespace

TEST(DrumUpload, StoresAll100PresetsInOrderAndReportsSuccess)
{
    DeviceHarness harness;
    connect(harness);
    UploadRun run(harness);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.waitForEnd());

    EXPECT_EQ(run.result.load(), 1);
    EXPECT_EQ(run.completions.load(), 1);
    EXPECT_FALSE(harness.processor->isBusy());

    const auto progress = run.progressValues();
    ASSERT_EQ(progress.size(), 100u);
    EXPECT_FLOAT_EQ(progress.front(), 0.01f);
    EXPECT_NEAR(progress.back(), 0.9999993f, 1e-7f);
    EXPECT_LT(progress.back(), 1.0f);

    auto& model = harness.device->model();
    for (int n = 1; n <= 100; ++n)
        EXPECT_TRUE(slotHoldsFactoryPreset(model, n)) << "slot " << n;

    // Per slot: modality, 13 blocks from the highest down, modality again, then the kit; and a modality request
    // that closes the upload, whose answer confirms that every answer before it has come.
    const auto sent = requests(harness);
    ASSERT_EQ(sent.size(), 100u * 16 + 1);
    EXPECT_EQ(sent.back(), (zephsim::Bytes{0x11, 0x01, 0x0A}));
    for (int n = 1; n <= 100; ++n)
    {
        const auto* slot = &sent[static_cast<size_t>((n - 1) * 16)];
        EXPECT_EQ(slot[0], (zephsim::Bytes{0x11, 0x01, 0x0A})) << n;
        for (int i = 0; i < 13; ++i)
        {
            const auto& block = slot[1 + i];
            ASSERT_GE(block.size(), 4u);
            EXPECT_EQ(block[0], 0x28);
            EXPECT_EQ(block[1], 0x03);
            EXPECT_EQ(block[2], n);
            EXPECT_EQ(block[3], i == 0 ? 0x6C : 0x40 | (12 - i)) << "slot " << n << " block " << 12 - i;
        }
        EXPECT_EQ(slot[14], (zephsim::Bytes{0x11, 0x01, 0x0A}));
        zephsim::Bytes kit{0x28, 0x00, static_cast<std::uint8_t>(n), 0x00};
        const auto factory = factoryKit(n);
        kit.insert(kit.end(), factory.begin(), factory.end());
        EXPECT_EQ(slot[15], kit) << n;
    }
}

TEST(DrumUpload, DeviceGoingSilentAtPreset37Fails)
{
    // The failure's log goes to the settings folder, under the home folder each test process has of its own.
    DeviceHarness harness;
    connect(harness);
    zephsim::Faults faults;
    faults.silentFromSlot = 37;
    harness.device->model().setFaults(faults);

    UploadRun run(harness);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.waitForEnd());
    EXPECT_EQ(run.result.load(), 0);
    EXPECT_FALSE(harness.processor->isBusy());
    EXPECT_EQ(run.progressValues().size(), 36u); // one as each preset is confirmed
    for (int n = 1; n <= 36; ++n)
        EXPECT_TRUE(slotHoldsFactoryPreset(harness.device->model(), n)) << n;
    EXPECT_FALSE(slotHoldsFactoryPreset(harness.device->model(), 37));

    // The result says where: the first block written into slot 37 (block 12) was never acknowledged.
    const auto outcome = run.outcome();
    EXPECT_EQ(outcome.failedPreset, 37);
    EXPECT_EQ(outcome.failedExchange, Quorvel::Products::ZEPH::UploadResult::Exchange::patternBlock);
    EXPECT_EQ(outcome.failedBlock, 12);
    EXPECT_EQ(outcome.storedPresets.size(), 36);
    EXPECT_EQ(outcome.storedPresets.getLast(), 36);

    // The log says the same, and ends with the last messages on the wire: the unanswered writes into slot 37.
    const auto log = harness.processor->settingsFolder().getChildFile("Kitrestore.log");
    ASSERT_TRUE(log.existsAsFile()) << log.getFullPathName();
    juce::StringArray lines;
    lines.addLines(log.loadFileAsString());
    lines.removeEmptyStrings();
    EXPECT_TRUE(lines.contains("Preset 37 failed at pattern block 12: the ZEPH Drum did not confirm it."))
        << lines.joinIntoString("\n");
    int wireLines = 0;
    for (const auto& line : lines)
        wireLines += line.startsWith("-> ") || line.startsWith("<- ") ? 1 : 0;
    EXPECT_EQ(wireLines, 500);
    const auto lastSent = lines[lines.size() - 1];
    EXPECT_TRUE(lastSent.startsWith("-> ")) << lastSent;
    EXPECT_TRUE(lastSent.contains("F0 00 21 1A 02 02 28 03 25")) << lastSent;
}

TEST(DrumUpload, ARefusedExchangeFailsTheUploadAtItsPreset)
{
    struct Case
    {
        const char* what;
        std::function<void(zephsim::Faults&)> fault;
        int failedPreset;
        const char* exchange;
    };
    const Case cases[] = {
        {"the modality refused", [](zephsim::Faults& f) { f.refusedCommands[0x11] = 0x01; }, 1, "the modality request"},
        // The last block of pattern 5, the one nobody used to wait for.
        {"a pattern block refused",
         [](zephsim::Faults& f) {
             f.refusedPatternBlock = {5, 0};
         },
         5, "pattern block 0"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        DeviceHarness harness;
        connect(harness);
        zephsim::Faults faults;
        c.fault(faults);
        harness.device->model().setFaults(faults);

        UploadRun run(harness);
        ASSERT_TRUE(run.start());
        ASSERT_TRUE(run.waitForEnd());
        EXPECT_EQ(run.result.load(), 0);
        EXPECT_EQ(run.progressValues().size(), static_cast<size_t>(c.failedPreset - 1));
        for (int n = 1; n < c.failedPreset; ++n)
            EXPECT_TRUE(slotHoldsFactoryPreset(harness.device->model(), n)) << n;
        EXPECT_NE(harness.device->model().kitSlot(c.failedPreset), factoryKit(c.failedPreset));
        if (c.failedPreset == 1)
            EXPECT_TRUE(harness.sentToDevice(0x28).empty()); // not one slot written
        EXPECT_EQ(run.outcome().failedPreset, c.failedPreset);
        EXPECT_EQ(run.outcome().describeExchange(), c.exchange);
        EXPECT_EQ(run.outcome().storedPresets.size(), c.failedPreset - 1);
    }
}

TEST(DrumUpload, UnpluggingMidUploadFailsSayingThePortsWentAway)
{
    DeviceHarness harness;
    connect(harness);
    UploadRun run(harness);
    ASSERT_TRUE(run.start({}, 1));
    ASSERT_TRUE(pumpUntil([&] { return run.progressValues().size() >= 3; }, 30000));
    harness.device->unplug();
    // The device poll (once a second in the program) sees the ports go from the lists and closes them.
    ASSERT_TRUE(pumpUntil(
        [&]
        {
            harness.processor->pollDevice();
            return !harness.processor->isInputOpen() && !harness.processor->isOutputOpen();
        },
        10000));

    ASSERT_TRUE(run.waitForEnd());
    EXPECT_EQ(run.result.load(), 0);
    EXPECT_FALSE(harness.processor->isBusy());
    EXPECT_LT(run.progressValues().size(), 100u);
    const auto outcome = run.outcome();
    EXPECT_EQ(outcome.ending, Quorvel::Products::ZEPH::UploadResult::Ending::portsGone);
    EXPECT_EQ(outcome.describeFailure(),
              "The ZEPH Drum's MIDI ports went away at preset " + juce::String(outcome.failedPreset) + ".");
    const auto record = Quorvel::Products::ZEPH::UploadRecord::load(
        harness.processor->settingsFolder().getChildFile(Quorvel::Products::ZEPH::UploadRecord::fileName));
    ASSERT_TRUE(record.has_value());
    EXPECT_TRUE(record->describe().startsWith("Stopped at preset " + juce::String(outcome.failedPreset) +
                                              ": the ZEPH Drum's MIDI ports went away."))
        << record->describe();
}

TEST(DrumUpload, AFailureWithThePortsThereSaysTheDeviceDidNotConfirm)
{
    DeviceHarness harness;
    connect(harness);
    harness.device->model().setFaults(
        []
        {
            zephsim::Faults faults;
            faults.silentFromSlot = 3;
            return faults;
        }());
    UploadRun run(harness);
    ASSERT_TRUE(run.start({1, 2, 3}));
    ASSERT_TRUE(run.waitForEnd());
    const auto outcome = run.outcome();
    EXPECT_NE(outcome.ending, Quorvel::Products::ZEPH::UploadResult::Ending::portsGone);
    EXPECT_EQ(outcome.describeFailure(), "Preset 3 failed at pattern block 12: the ZEPH Drum did not confirm it.");
}

TEST(DrumUpload, OnlyOneUploadAtATimeAndShutdownWaitsForIt)
{
    DeviceHarness harness;
    connect(harness);
    UploadRun run(harness);
    ASSERT_TRUE(run.start());
    EXPECT_FALSE(harness.processor->startUpload({}, {}));

    // Closing mid-upload: audio stops first, so the upload's waits run out and it ends on its own.
    ASSERT_TRUE(pumpUntil([&] { return run.progressValues().size() >= 2; }, 30000));
    harness.stopEngine();
    harness.processor->waitForTransfersToEnd();
    EXPECT_FALSE(harness.processor->isUploading());
    EXPECT_EQ(run.result.load(), 0);
    EXPECT_EQ(run.completions.load(), 1);
}

TEST(DrumUpload, KnobsTurnedMidUploadNeverPutOtherContentIntoASlot)
{
    DeviceHarness harness;
    auto& model = harness.device->model();
    // The device's edit buffer holds a kit that is no factory kit: any kit read answered during the upload would
    // carry it, and it must never end up in a slot.
    model.setEditKit(zephsim::ZephDrumModel::defaultKit(7));
    connect(harness);
    zephsim::Faults faults;
    faults.noticesEveryPatternStores = 3;
    model.setFaults(faults);

    UploadRun run(harness);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.waitForEnd());
    ASSERT_EQ(run.result.load(), 1);
    for (int n = 1; n <= 100; ++n)
        EXPECT_TRUE(slotHoldsFactoryPreset(model, n)) << "slot " << n;

    // No read went out while the upload ran; the kit, pattern and song were read once after it, the song last.
    ASSERT_TRUE(pumpUntil(
        [&]
        {
            const auto reads = harness.sentToDevice(0x37);
            return std::any_of(reads.begin(), reads.end(), [](const auto& m) { return m[7] == 0x04; });
        },
        10000));
    harness.device->waitUntilIdle();
    const auto sent = requests(harness);
    size_t lastWrite = 0, firstRead = sent.size();
    int kitReads = 0, songReads = 0;
    for (size_t i = 0; i < sent.size(); ++i)
    {
        if (sent[i][0] == 0x28)
            lastWrite = i;
        if (sent[i][0] == 0x37)
        {
            firstRead = std::min(firstRead, i);
            kitReads += sent[i][1] == 0x00 ? 1 : 0;
            songReads += sent[i][1] == 0x04 ? 1 : 0;
        }
    }
    EXPECT_GT(firstRead, lastWrite);
    EXPECT_EQ(kitReads, 1);
    EXPECT_EQ(songReads, 1);
}

TEST(DrumUpload, ChosenPresetsGoIntoTheirOwnSlotsAndNothingElseIsTouched)
{
    DeviceHarness harness;
    connect(harness);
    const auto before = harness.device->model().kitSlot(4);

    UploadRun run(harness);
    ASSERT_TRUE(run.start({3, 7, 50}));
    ASSERT_TRUE(run.waitForEnd());
    ASSERT_EQ(run.result.load(), 1);
    EXPECT_EQ(run.outcome().storedPresets, (juce::Array<int>{3, 7, 50}));

    for (int n : {3, 7, 50})
        EXPECT_TRUE(slotHoldsFactoryPreset(harness.device->model(), n)) << n;
    EXPECT_EQ(harness.device->model().kitSlot(4), before);
    EXPECT_FALSE(slotHoldsFactoryPreset(harness.device->model(), 1));

    // Progress covers the chosen presets: thirds, ending at the whole.
    const auto progress = run.progressValues();
    ASSERT_EQ(progress.size(), 3u);
    EXPECT_NEAR(progress.front(), 1.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(progress.back(), 1.0f, 1e-6f);
}

TEST(DrumUpload, AnswersThatComeTwiceOrEchoesOfItsOwnMessagesNeverMakeAFalseSuccess)
{
    // A merge that doubles answers, a MIDI thru loop that echoes the host; and with them a refused pattern block
    // and a refused kit write, whose doubled answers could otherwise stand in for the missing confirmation.
    struct Case
    {
        const char* what;
        double duplicates, echoes;
        std::pair<int, int> refusedBlock;
        bool refuseKits;
    };
    const Case cases[] = {
        {"answers twice", 1.0, 0.0, {0, 0}, false},
        {"answers twice, block 0 of slot 3 refused", 1.0, 0.0, {3, 0}, false},
        {"answers twice, block 6 of slot 2 refused", 1.0, 0.0, {2, 6}, false},
        {"answers twice, kit writes refused", 1.0, 0.0, {0, 0}, true},
        {"every message echoed", 0.0, 1.0, {0, 0}, false},
        {"echoed and twice, block 0 of slot 4 refused", 1.0, 1.0, {4, 0}, false},
    };
    for (const auto& c : cases)
    {
        DeviceHarness harness;
        connect(harness);
        auto& model = harness.device->model();
        zephsim::Faults faults;
        faults.duplicateFraction = c.duplicates;
        faults.echoFraction = c.echoes;
        faults.refusedPatternBlock = c.refusedBlock;
        if (c.refuseKits)
            faults.refusedCommands[0x28] = 0x03;
        model.setFaults(faults);

        UploadRun run(harness);
        ASSERT_TRUE(run.start({1, 2, 3, 4, 5})) << c.what;
        ASSERT_TRUE(run.waitForEnd()) << c.what;
        const auto outcome = run.outcome();
        for (const int n : outcome.storedPresets)
            EXPECT_TRUE(slotHoldsFactoryPreset(model, n)) << c.what << ": preset " << n << " reported stored";
        const bool refused = c.refusedBlock.first != 0 || c.refuseKits;
        EXPECT_EQ(outcome.succeeded(), !refused) << c.what;
        if (c.refusedBlock.first != 0)
            EXPECT_EQ(outcome.failedPreset, c.refusedBlock.first) << c.what;
    }
}

TEST(DrumUpload, ARetryStoresAPresetAgainAfterTheLinkWentQuiet)
{
    DeviceHarness harness;
    connect(harness);
    auto& model = harness.device->model();
    zephsim::Faults faults;
    faults.ignoreOnceAtSlot = 3; // block 12 of pattern 3 goes unanswered, once
    model.setFaults(faults);

    std::atomic<int> retries{0};
    std::atomic<bool> ended{false};
    Quorvel::Products::ZEPH::UploadResult result;
    ASSERT_TRUE(harness.processor->startUpload(
        {},
        [&](const Quorvel::Products::ZEPH::UploadResult& outcome)
        {
            result = outcome;
            ended = true;
        },
        {2, 3, 4}, 2,
        [&](const Quorvel::Products::ZEPH::UploadResult& failure, int attempt)
        {
            EXPECT_EQ(failure.failedPreset, 3);
            EXPECT_EQ(failure.describeExchange(), "pattern block 12");
            EXPECT_EQ(attempt, 1);
            ++retries;
        }));
    ASSERT_TRUE(pumpUntil([&] { return ended.load() && !harness.processor->isUploading(); }, 60000));
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(retries.load(), 1);
    EXPECT_EQ(result.storedPresets, (juce::Array<int>{2, 3, 4}));
    for (int n : {2, 3, 4})
        EXPECT_TRUE(slotHoldsFactoryPreset(model, n)) << n;
}

// A device that stays deaf after a failure (a silent stretch) is waited for: the modality request that brings it
// back into step is asked again until answered, and only then is the preset stored again, so the deaf spell does
// not use up the retries.
TEST(DrumUpload, ARetryWaitsForADeviceThatStaysDeafAfterTheFailure)
{
    DeviceHarness harness;
    connect(harness);
    auto& model = harness.device->model();
    zephsim::Faults faults;
    faults.ignoreOnceAtSlot = 3;
    model.setFaults(faults);

    std::atomic<int> retries{0};
    std::atomic<bool> ended{false};
    Quorvel::Products::ZEPH::UploadResult result;
    ASSERT_TRUE(harness.processor->startUpload(
        {},
        [&](const Quorvel::Products::ZEPH::UploadResult& outcome)
        {
            result = outcome;
            ended = true;
        },
        {3}, 2,
        [&](const Quorvel::Products::ZEPH::UploadResult&, int)
        {
            zephsim::Faults deaf;
            deaf.unheardRequests = 3; // more than one modality request of each retry
            model.setFaults(deaf);
            ++retries;
        }));
    ASSERT_TRUE(pumpUntil([&] { return ended.load() && !harness.processor->isUploading(); }, 90000));
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(retries.load(), 1);
    EXPECT_TRUE(slotHoldsFactoryPreset(model, 3));
}

// A driver that takes 30 ms for every message (a DIN interface, a busy USB stack) slows the upload down and
// changes nothing else.
TEST(DrumUpload, ASlowMidiDriverStoresExactlyThePresetsChosen)
{
    DeviceHarness harness;
    connect(harness);
    harness.device->setSendDelayMs(30);

    UploadRun run(harness);
    ASSERT_TRUE(run.start({1, 2, 100}));
    ASSERT_TRUE(run.waitForEnd());
    EXPECT_TRUE(run.outcome().succeeded());
    for (const int n : {1, 2, 100})
        EXPECT_TRUE(slotHoldsFactoryPreset(harness.device->model(), n)) << n;
    EXPECT_FALSE(slotHoldsFactoryPreset(harness.device->model(), 3));
}

// A driver that never takes a message: the exchange fails honestly and says why, without a retry, the stuck output
// is closed by the poll and opened again after a replug, and shutting down does not wait for the send that never
// ends.
TEST(DrumUpload, AStuckMidiDriverFailsTheUploadAndIsNotWaitedFor)
{
    DeviceHarness harness;
    connect(harness);
    harness.processor->startDevicePoll();
    harness.device->setStuckSend(20); // in the second preset

    UploadRun run(harness);
    ASSERT_TRUE(run.start({1, 2, 3}));
    ASSERT_TRUE(run.waitForEnd());
    const auto outcome = run.outcome();
    EXPECT_FALSE(outcome.succeeded());
    EXPECT_EQ(outcome.failedPreset, 2);
    EXPECT_EQ(outcome.ending, Quorvel::Products::ZEPH::UploadResult::Ending::driverStalled);
    EXPECT_EQ(outcome.storedPresets, juce::Array<int>{1});
    EXPECT_TRUE(slotHoldsFactoryPreset(harness.device->model(), 1));

    // The poll closes the output once the send has been stuck past its bound, and does not open it again at once:
    // where the system shares one handle per device, that would be the same jammed port.
    EXPECT_TRUE(pumpUntil([&] { return harness.processor->getStuckOutputCount() == 1; }, 20000));
    pumpFor(3000);
    EXPECT_FALSE(harness.processor->isOutputOpen());

    // Plugged in again, it opens as soon as the poll sees it back.
    harness.device->unplug();
    ASSERT_TRUE(pumpUntil([&] { return !harness.processor->isInputOpen(); }, 5000));
    harness.device->plugIn();
    EXPECT_TRUE(pumpUntil([&] { return harness.processor->isOutputOpen(); }, 5000));

    // The processor and its engine go while a send is still stuck (the device lets it go only when it goes).
    harness.stopEngine();
    harness.processor.reset();
}

// The answers name no block, so a duplicate that arrives while the next message still waits for the MIDI driver
// looks exactly like that message's answer. Over a DIN-rate link (each block spends tens of milliseconds on the
// wire) or through a slow driver, every block could be confirmed by its predecessor's answer and the refused
// block 0 pass as stored. Counted against the messages the driver had taken, it fails.
TEST(DrumUpload, ARefusedBlockIsNeverReportedStoredWhenEveryAnswerComesTwice)
{
    struct Case
    {
        const char* what;
        int wireRate, sendDelayMs;
        std::pair<int, int> refusedBlock;
    };
    const Case cases[] = {
        {"DIN-rate link, block 0 of slot 1 refused", 3125, 0, {1, 0}},
        {"DIN-rate link, block 7 of slot 1 refused", 3125, 0, {1, 7}},
        {"slow MIDI driver, block 0 of slot 1 refused", 0, 30, {1, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        DeviceHarness harness;
        connect(harness);
        harness.device->setWireRate(c.wireRate);
        harness.device->setSendDelayMs(c.sendDelayMs);
        zephsim::Faults faults;
        faults.duplicateFraction = 1.0;
        faults.refusedPatternBlock = c.refusedBlock;
        harness.device->model().setFaults(faults);

        UploadRun run(harness);
        ASSERT_TRUE(run.start({1}));
        ASSERT_TRUE(run.waitForEnd());
        const auto outcome = run.outcome();
        EXPECT_FALSE(outcome.succeeded());
        EXPECT_EQ(outcome.failedPreset, 1);
        EXPECT_EQ(outcome.ending, Quorvel::Products::ZEPH::UploadResult::Ending::refused);
        EXPECT_TRUE(outcome.storedPresets.isEmpty());
        EXPECT_GT(outcome.surplusAnswers, 0); // the duplicates were seen, and dropped
    }
}

// A device that takes 400 ms for every message: thirteen blocks' answers take longer together than any one
// bound, and each is waited for on its own.
TEST(DrumUpload, ASlowDeviceIsWaitedForAnswerByAnswer)
{
    DeviceHarness harness;
    connect(harness);
    harness.device->setLatencyMs(400);
    UploadRun run(harness);
    ASSERT_TRUE(run.start({1}, 2));
    ASSERT_TRUE(run.waitForEnd());
    EXPECT_TRUE(run.outcome().succeeded()) << run.outcome().describeExchange();
    EXPECT_EQ(run.retried.load(), 0);
    EXPECT_TRUE(slotHoldsFactoryPreset(harness.device->model(), 1));
}

namespace
{
/** Stores preset 1 with the default retries on a device that works through one message at a time, workMs each. */
void storesOnASlowDevice(int workMs)
{
    DeviceHarness harness;
    connect(harness);
    harness.device->setWorkMs(workMs);
    UploadRun run(harness);
    ASSERT_TRUE(run.start({1}, Quorvel::Products::ZEPH::UploadPlan::defaultRetries));
    ASSERT_TRUE(run.waitForEnd());
    EXPECT_TRUE(run.outcome().succeeded()) << run.outcome().describeExchange();
    EXPECT_TRUE(slotHoldsFactoryPreset(harness.device->model(), 1));
}
} // namespace

// A device that works through one message at a time, each taking longer than the first bound on an answer: the
// first message times out, its late answer teaches the pace, and the default retries carry the upload.
TEST(DrumUpload, ADeviceTaking1500MsAMessageIsStoredWithTheDefaultRetries)
{
    storesOnASlowDevice(1500);
}

TEST(DrumUpload, ADeviceTaking1600MsAMessageIsStoredWithTheDefaultRetries)
{
    storesOnASlowDevice(1600);
}

// A device that answers modality requests at once while its writes wait: one slow write makes the first attempt
// fail, and its late answer comes after the retry has begun. Counted as the failed attempt's, the refusal of a
// later kit is still seen, named, and never recorded as stored.
TEST(DrumUpload, AnOvertakingDeviceWithARefusedKitFailsAtThatKitAndNeverCountsItStored)
{
    DeviceHarness harness;
    connect(harness);
    harness.device->setModalityAhead(true);
    harness.device->setWorkMs(5);
    harness.device->setSlowWrite(1, 2500); // block 12 of preset 1
    zephsim::Faults faults;
    faults.refusedKitSlot = 3;
    harness.device->model().setFaults(faults);

    // Each attempt's failure as it is told, and the end: the refused kit is named in one of them (the first
    // attempt of a preset may fail otherwise on a loaded machine, and the first is what the end reports).
    std::mutex lock;
    std::vector<Quorvel::Products::ZEPH::UploadResult> failures;
    std::atomic<bool> ended{false};
    ASSERT_TRUE(harness.processor->startUpload(
        {},
        [&](const Quorvel::Products::ZEPH::UploadResult& outcome)
        {
            const std::lock_guard<std::mutex> guard(lock);
            failures.push_back(outcome);
            ended = true;
        },
        {1, 2, 3}, Quorvel::Products::ZEPH::UploadPlan::defaultRetries,
        [&](const Quorvel::Products::ZEPH::UploadResult& failure, int)
        {
            const std::lock_guard<std::mutex> guard(lock);
            failures.push_back(failure);
        }));
    ASSERT_TRUE(pumpUntil([&] { return ended.load() && !harness.processor->isUploading(); }, 120000));
    const std::lock_guard<std::mutex> guard(lock);
    const auto outcome = failures.back();
    EXPECT_FALSE(outcome.succeeded());
    EXPECT_EQ(outcome.failedPreset, 3);
    EXPECT_TRUE(std::any_of(failures.begin(), failures.end(),
                            [](const Quorvel::Products::ZEPH::UploadResult& failure)
                            {
                                return failure.failedPreset == 3 &&
                                       failure.ending == Quorvel::Products::ZEPH::UploadResult::Ending::refused &&
                                       failure.describeExchange() == "the kit write";
                            }));
    EXPECT_EQ(outcome.storedPresets, (juce::Array<int>{1, 2}));
    for (const int n : {1, 2})
        EXPECT_TRUE(slotHoldsFactoryPreset(harness.device->model(), n)) << n;

    const auto record = Quorvel::Products::ZEPH::UploadRecord::load(
        harness.processor->settingsFolder().getChildFile(Quorvel::Products::ZEPH::UploadRecord::fileName));
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->remainingPresets, juce::Array<int>{3});
    EXPECT_FALSE(record->storedPresets.contains(3));
}
