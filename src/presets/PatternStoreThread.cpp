#include "PatternStoreThread.h"

#include "../devicelink/ExchangeSignal.h"
#include "../protocol/PatternStateSetter.h"

namespace Quorvel::Products::ZEPH
{
namespace Timeouts = Quorvel::ZEPH::Timeouts;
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
    // One block at a time: the device's acknowledgements name no block, so only a single block in flight lets
    // each one be counted for the block it answers, and a missing one be named.
    const Quorvel::ZEPH::ExchangeSignal acknowledged;
    bool complete = true;

    for (int i = n - 1; i >= 0; --i)
    {
        processor.setBusy(true, "STORING PATTERN", static_cast<float>(n - i) / static_cast<float>(n));

        const int flags = i == n - 1 ? Quorvel::ZEPH::BlockFlags::firstStore : Quorvel::ZEPH::BlockFlags::nextStore;
        Quorvel::ZEPH::startRequest<PatternStateSetter>(processor, acknowledged.completion(), i, blocks.getReference(i),
                                                        flags, slot);
        if (!acknowledged.waitForTotal(n - i, Timeouts::blockAcknowledgementMs))
        {
            complete = false;
            unacknowledged = i;
            break;
        }
    }

    stored = complete;
    processor.setBusy(false, {}, 0.0f);
    ended.signal();
}

} // namespace Quorvel::Products::ZEPH
