#include "PresetUploaderThread.h"

#include "../devicedata/PatternPreset.h"
#include "../devicelink/ExchangeSignal.h"
#include "../protocol/KitStateSaver.h"
#include "../protocol/ModalityEnabler.h"
#include "PatternStoreThread.h"

#include <ZEPHResources.h>

namespace Quorvel::Products::ZEPH
{
namespace
{

juce::MemoryBlock resource(const juce::String& name)
{
    int size = 0;
    if (const auto* data = ZEPHResources::getNamedResource(name.toRawUTF8(), size))
        return juce::MemoryBlock(data, static_cast<size_t>(size));
    return {};
}

} // namespace

ZEPHDrum::PresetUploaderThread::PresetUploaderThread(ZEPHDrum& owner)
    : juce::Thread("PresetUploaderThread")
    , processor(owner)
{
}

ZEPHDrum::PresetUploaderThread::~PresetUploaderThread()
{
    // Every wait of the upload is bounded, so it ends on its own within seconds.
    stopThread(20000);
}

void ZEPHDrum::PresetUploaderThread::run()
{
    float uploadProgress = 0.0f;
    for (int n = 1; n <= numPresets; ++n)
    {
        uploadProgress += 0.01f;
        currentPreset = n;
        if (progress)
            progress(uploadProgress);

        if (!storePreset(n))
        {
            finishUpload(false);
            return;
        }
    }
    finishUpload(true);
}

bool ZEPHDrum::PresetUploaderThread::storePreset(int n)
{
    const auto kit = resource("_" + juce::String(n) + "_zephdrp");
    const auto stream = resource("_" + juce::String(n) + "_zephdrpt");
    const auto blocks = Quorvel::ZEPH::PatternPreset::toBlocks(stream.getData(), stream.getSize());

    // Modality for the upload.
    {
        const Quorvel::ZEPH::ExchangeSignal confirmed;
        auto* modality = new Quorvel::ZEPH::ModalityEnabler(processor);
        modality->callback = confirmed.completion();
        modality->start();
        if (!confirmed.waitForTotal(1, exchangeTimeoutMs))
            return false;
    }

    // Pattern n into pattern slot n, on its own thread, polled every 2 ms.
    {
        PatternStoreThread store(processor, blocks, n);
        store.startThread();
        const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(patternTimeoutMs);
        bool late = false;
        while (store.isThreadRunning())
        {
            if (juce::Time::getMillisecondCounter() >= deadline)
            {
                late = true;
                break;
            }
            juce::Thread::sleep(2);
        }

        // A late store still ends by itself, since each of its waits is bounded; its blocks live until then.
        store.waitForThreadToExit(-1);
        if (late || !store.storedEveryBlock())
            return false;
    }

    // Kit n into kit slot n.
    const Quorvel::ZEPH::ExchangeSignal stored;
    auto* saver = new Quorvel::ZEPH::KitStateSaver(processor, n, {});
    const auto abandoned = saver->abandoned;
    saver->callback = stored.completion();
    saver->startWithKit(kit);
    if (stored.waitForTotal(1, exchangeTimeoutMs))
        return true;

    abandoned->store(true);
    return false;
}

void ZEPHDrum::PresetUploaderThread::finishUpload(bool success)
{
    processor.setBusy(false, {}, 0.0f);
    if (completion)
        completion(success);
    processor.uploadEnded();
}

} // namespace Quorvel::Products::ZEPH
