#include "PatternStoreThread.h"

#include "../devicelink/ExchangeSignal.h"
#include "../protocol/PatternStateSetter.h"

namespace Quorvel::Products::ZEPH
{
using Quorvel::ZEPH::PatternStateSetter;

ZEPHDrum::PatternStoreThread::PatternStoreThread(ZEPHDrum& owner, juce::Array<juce::MemoryBlock> patternBlocks,
                                                 int slotNumber)
    : juce::Thread("PatternStoreThread")
    , processor(owner)
    , blocks(std::move(patternBlocks))
    , slot(slotNumber)
{
}

ZEPHDrum::PatternStoreThread::~PatternStoreThread()
{
    stopThread(10000);
}

void ZEPHDrum::PatternStoreThread::run()
{
    const int n = blocks.size();
    processor.setBusy(true, "STORING PATTERN DATA", 0.0f);

    // The completions share the signal, so a late acknowledgement can still arrive after this thread has ended.
    const Quorvel::ZEPH::ExchangeSignal acknowledged;
    const auto order = std::make_shared<Quorvel::ZEPH::AcknowledgementOrder>();
    bool complete = true;

    for (int i = n - 1; i >= 0; --i)
    {
        processor.setBusy(true, "STORING PATTERN", static_cast<float>(n - i) / static_cast<float>(n));

        const int flags = i == n - 1 ? PatternStateSetter::firstStoreBlock : PatternStateSetter::nextStoreBlock;
        Quorvel::ZEPH::startRequest<PatternStateSetter>(processor, acknowledged.completion(), i, blocks.getReference(i),
                                                        flags, slot, order, n - 1 - i);

        // Each wait takes the oldest acknowledgement not yet consumed, that of the block sent before this one:
        // at most two blocks are in flight.
        if (i < n - 1 && !acknowledged.waitForTotal(n - 1 - i, acknowledgementTimeoutMs))
        {
            complete = false;
            unacknowledged = i + 1;
            break;
        }
    }

    // The last block's acknowledgement counts too: without it the slot may not hold the new pattern.
    if (complete && n > 0)
    {
        complete = acknowledged.waitForTotal(n, acknowledgementTimeoutMs);
        if (!complete)
            unacknowledged = 0;
    }

    stored = complete;
    processor.setBusy(false, {}, 0.0f);
    ended.signal();
}

} // namespace Quorvel::Products::ZEPH
