#include "SysExReceiver.h"

#include "ZEPHAudioProcessor.h"

namespace Quorvel::ZEPH
{

SysExReceiver::SysExReceiver(ZEPHAudioProcessor& hub, Lifetime lifetimeToUse)
    : processor(hub)
    , lifetime(lifetimeToUse)
{
    if (lifetime == Lifetime::request)
        processor.registerRequest(this);
}

void SysExReceiver::listen()
{
    processor.addSysExReceiver(this);
}

SysExReceiver::~SysExReceiver()
{
    processor.removeSysExReceiver(this);
    if (lifetime == Lifetime::request)
        processor.unregisterRequest(this);
}

void SysExReceiver::finish()
{
    if (done.exchange(true))
        return;

    processor.removeSysExReceiver(this);
    receiverFinished();

    if (lifetime == Lifetime::request)
        processor.retireReceiver(this);
}

SysExMessageListener::SysExMessageListener(ZEPHAudioProcessor& hub, int commandByte, Callback handler)
    : SysExReceiver(hub, Lifetime::owned)
    , command(commandByte)
    , callback(std::move(handler))
{
    listen();
}

SysExMessageListener::~SysExMessageListener()
{
    // Out of the dispatch before the handler goes: the walk may be about to call it.
    processor.removeSysExReceiver(this);
}

void SysExMessageListener::sysExReceived(const juce::MemoryBlock& payload)
{
    if (payload.isEmpty() || byteAt(payload, 0) != command || !callback)
        return;

    callback(juce::MemoryBlock(static_cast<const char*>(payload.getData()) + 1, payload.getSize() - 1));
}

} // namespace Quorvel::ZEPH
