#include "PresetUploaderThread.h"

#include "../devicelink/ExchangeSignal.h"
#include "../protocol/KitStateSaver.h"
#include "../protocol/ModalityEnabler.h"
#include "../toolkit/Stopwatch.h"
#include "FactoryCatalogue.h"
#include "PatternStoreThread.h"

namespace Quorvel::Products::ZEPH
{
namespace Timeouts = Quorvel::ZEPH::Timeouts;
using Quorvel::ZEPH::startRequest;

ZEPHDrum::PresetUploaderThread::PresetUploaderThread(ZEPHDrum& owner, juce::Array<int> chosen)
    : juce::Thread("PresetUploaderThread")
    , processor(owner)
    , presets(chosen.isEmpty() ? FactoryCatalogue::allPresets() : std::move(chosen))
{
}

ZEPHDrum::PresetUploaderThread::~PresetUploaderThread()
{
    // Every wait of the upload is bounded, so it ends on its own within seconds.
    stopThread(20000);
}

void ZEPHDrum::PresetUploaderThread::run()
{
    const float step = 1.0f / static_cast<float>(presets.size());
    float uploadProgress = 0.0f;
    juce::Array<int> stored;
    for (const int n : presets)
    {
        if (threadShouldExit())
        {
            auto stopped = UploadResult::failure(n, UploadResult::Exchange::none);
            stopped.stoppedByClosing = true;
            stopped.storedPresets = stored;
            finishUpload(stopped);
            return;
        }
        uploadProgress += step;
        currentPreset = n;
        if (progress)
            progress(uploadProgress);

        auto outcome = storePresetWithRetries(n);
        if (!outcome.succeeded)
        {
            // Closing stops audio, so the exchange under way runs out of time: that is no fault of the device.
            outcome.stoppedByClosing = threadShouldExit();
            outcome.storedPresets = stored;
            finishUpload(outcome);
            return;
        }
        stored.add(n);
    }
    UploadResult result;
    result.succeeded = true;
    result.storedPresets = stored;
    finishUpload(result);
}

UploadResult ZEPHDrum::PresetUploaderThread::storePresetWithRetries(int n)
{
    const auto first = storePresetNoting(n);
    auto outcome = first;
    for (int attempt = 1; !outcome.succeeded && attempt <= retries && !threadShouldExit(); ++attempt)
    {
        if (retrying)
            retrying(outcome, attempt);
        if (!waitForQuietLink() || !resynchronise())
            break;
        // From its first message again: the modality exchange puts the device back into the upload's mode, and
        // rewriting a slot with the same preset is harmless.
        outcome = storePresetNoting(n);
    }
    // A failure is reported where it first went wrong; the retries that followed are told as they happen.
    return outcome.succeeded ? outcome : first;
}

UploadResult ZEPHDrum::PresetUploaderThread::storePresetNoting(int n)
{
    // An exchange whose message the driver never took fails like one the device never answered; the result
    // tells them apart, as they call for different remedies.
    const auto stuckBefore = processor.getStuckOutputCount();
    auto outcome = storePreset(n);
    if (!outcome.succeeded)
        outcome.driverStalled =
            processor.isOutputStalled(Timeouts::stalledSendMs) || processor.getStuckOutputCount() != stuckBefore;
    return outcome;
}

bool ZEPHDrum::PresetUploaderThread::waitForQuietLink()
{
    // A late answer that arrives before the retry's first message is never taken for one of its answers (a
    // request only takes answers that arrived after it was sent); waiting here keeps the later ones away too.
    const Quorvel::Brisk::Stopwatch sinceFailure;
    auto passed = [&sinceFailure](juce::uint32 since, int ms)
    {
        return sinceFailure.elapsedMs() - since >= static_cast<juce::uint32>(ms);
    };
    auto lastArrival = processor.arrivalMark();
    juce::uint32 quietSince = 0; // on sinceFailure's clock
    while (!passed(0, Timeouts::quietWaitLimitMs))
    {
        if (threadShouldExit())
            return false;
        if (const auto mark = processor.arrivalMark(); mark != lastArrival)
        {
            lastArrival = mark;
            quietSince = sinceFailure.elapsedMs();
        }
        if (passed(0, Timeouts::lateAnswerMs) && passed(quietSince, Timeouts::quietBeforeRetryMs))
            break;
        wait(Timeouts::quietCheckMs);
    }
    return !threadShouldExit();
}

bool ZEPHDrum::PresetUploaderThread::resynchronise()
{
    // The device's answer names the command it answers, so a late modality confirmation can only ever confirm a
    // modality request: asking again at once is safe, and a device that is deaf for a while is waited for here
    // instead of using up a retry on a preset it cannot hear.
    const Quorvel::Brisk::Stopwatch since;
    while (since.elapsedMs() < static_cast<juce::uint32>(Timeouts::resynchroniseLimitMs))
    {
        if (threadShouldExit())
            return false;
        const Quorvel::ZEPH::ExchangeSignal confirmed;
        startRequest<Quorvel::ZEPH::ModalityEnabler>(processor, confirmed.completion());
        if (confirmed.waitForTotal(1, Timeouts::uploadReplyMs))
            return true;
    }
    return false;
}

UploadResult ZEPHDrum::PresetUploaderThread::storePreset(int n)
{
    using Exchange = UploadResult::Exchange;

    const auto kit = FactoryCatalogue::kit(n);
    const auto blocks = FactoryCatalogue::patternBlocks(n);

    // Modality for the upload.
    {
        const Quorvel::ZEPH::ExchangeSignal confirmed;
        startRequest<Quorvel::ZEPH::ModalityEnabler>(processor, confirmed.completion());
        if (!confirmed.waitForTotal(1, Timeouts::uploadReplyMs))
            return UploadResult::failure(n, Exchange::modality);
    }

    // Pattern n into pattern slot n, on its own thread, whose end is signalled rather than polled for.
    {
        auto store = std::make_unique<PatternStoreThread>(processor, blocks, n);
        store->startThread();
        const bool inTime = store->waitUntilEnded(Timeouts::patternStoreMs);

        // A late store still ends by itself, since each of its waits is bounded; its blocks live until then.
        if (!inTime)
            store->waitForThreadToExit(-1);
        const bool storedEveryBlock = inTime && store->storedEveryBlock();
        const int unacknowledged = store->getUnacknowledgedBlock();

        // Joined a preset later, long after it has exited: JUCE looks for a thread's end every 2 ms, and a join
        // right after the end signal would nearly always wait that long.
        finishedStore = std::move(store);
        if (!storedEveryBlock)
            return UploadResult::failure(n, Exchange::patternBlock, unacknowledged);
    }

    // Kit n into kit slot n.
    const Quorvel::ZEPH::ExchangeSignal stored;
    const auto abandoned = std::make_shared<std::atomic<bool>>(false);
    // The factory kit and nothing else goes into the slot: a kit read's answer is not for this saver.
    startRequest<Quorvel::ZEPH::KitStateSaver>(processor, stored.completion(), n, juce::String(), kit, abandoned,
                                               Quorvel::ZEPH::KitStateSaver::EditBufferKit::ignored);
    if (stored.waitForTotal(1, Timeouts::uploadReplyMs))
    {
        UploadResult success;
        success.succeeded = true;
        return success;
    }

    abandoned->store(true);
    return UploadResult::failure(n, Exchange::kitWrite);
}

void ZEPHDrum::PresetUploaderThread::finishUpload(const UploadResult& result)
{
    processor.setBusy(false, {}, 0.0f);
    if (completion)
        completion(result);
    processor.uploadEnded();
}

} // namespace Quorvel::Products::ZEPH
