/*
 * Requests the edit-buffer kit, strips four leading bytes from an accepted reply and hands the
 * rest to the callback when the exchange ends.
 */
#include "KitStateRetriver.h"

#include "../devicelink/ZEPHAudioProcessor.h"

namespace Quorvel::ZEPH
{

KitStateRetriver::KitStateRetriver(ZEPHAudioProcessor& hub) : TimedRequest(hub) {}

void KitStateRetriver::start()
{
    begin(5000, buildSysEx(0x37, { 0x00, 0x00 }));
}

void KitStateRetriver::sysExReceived(const juce::MemoryBlock& payload)
{
    if (! isReplyTo(payload, 0x37, 3))
        return;

    if (isAccepted(payload) && payload.getSize() >= 6)
    {
        kitBytes = juce::MemoryBlock(static_cast<const char*>(payload.getData()) + 4, payload.getSize() - 4);
        // Set before finish(), because receiverFinished() passes the bytes on only when this flag
        // is set.
        succeeded = true;
    }
    finish();
}

void KitStateRetriver::receiverFinished()
{
    stopTimer();
    if (succeeded && callback)
        callback(kitBytes);
}

} // namespace Quorvel::ZEPH
