/*
 * Registers receivers with the processor for the device's SysEx payloads, and passes those that
 * open with a listener's command on to its callback.
 */
#include "SysExReceiver.h"

#include "ZEPHAudioProcessor.h"

namespace Quorvel::ZEPH
{

SysExReceiver::SysExReceiver(ZEPHAudioProcessor& hub)
    : processor(hub)
{
}

void SysExReceiver::listen()
{
    processor.addSysExReceiver(this);
}

void SysExReceiver::stopListening()
{
    processor.removeSysExReceiver(this);
}

SysExReceiver::~SysExReceiver()
{
    stopListening();
}

SysExMessageListener::SysExMessageListener(ZEPHAudioProcessor& hub, int commandByte, Callback handler)
    : SysExReceiver(hub)
    , command(commandByte)
    , callback(std::move(handler))
{
    listen();
}

SysExMessageListener::~SysExMessageListener()
{
    stopListening();
}

void SysExMessageListener::sysExReceived(const juce::MemoryBlock& payload)
{
    // Emptiness is tested first, as byteAt() needs a byte to read.
    if (payload.isEmpty() || byteAt(payload, 0) != command || !callback)
        return;

    // Payload 05 10 20 hands on 10 20; a lone command byte gives an empty block.
    callback(juce::MemoryBlock(static_cast<const char*>(payload.getData()) + 1, payload.getSize() - 1));
}

} // namespace Quorvel::ZEPH
