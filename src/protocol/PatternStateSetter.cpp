#include "PatternStateSetter.h"

#include "../devicelink/ZEPHAudioProcessor.h"

namespace Quorvel::ZEPH
{

PatternStateSetter::PatternStateSetter(ZEPHAudioProcessor& hub, int number, juce::MemoryBlock bytes, int flags,
                                       int slotNumber)
    : TimedRequest(hub), blockBytes(std::move(bytes)), blockNumber(number), blockFlags(flags), slot(slotNumber)
{
}

juce::MidiMessage PatternStateSetter::blockMessage(int number, const juce::MemoryBlock& bytes, int flags, int slot)
{
    juce::MemoryBlock arguments;
    auto add = [&](int value) {
        const auto byte = static_cast<juce::uint8>(value & 0xFF);
        arguments.append(&byte, 1);
    };
    add(0x03);
    if (slot >= 0)
        add(slot);
    add(number | flags);
    if (bytes.isEmpty())
        arguments.append("\0\0\0\0", 4); // the device takes four zero bytes for a track without data
    else
        arguments.append(bytes.getData(), bytes.getSize());
    return buildSysEx(slot >= 0 ? 0x28 : 0x36, arguments);
}

void PatternStateSetter::start()
{
    processor.setCurrentTransfer(this);
    begin(5000, blockMessage(blockNumber, blockBytes, blockFlags, slot));
}

void PatternStateSetter::sysExReceived(const juce::MemoryBlock& payload)
{
    if (! isReplyTo(payload, slot >= 0 ? 0x28 : 0x36))
        return;
    if (order != nullptr && ! order->claim(orderPosition, processor.getDispatchCount()))
        return;
    succeeded = isAccepted(payload);
    finish();
}

void PatternStateSetter::receiverFinished()
{
    stopTimer();
    if (succeeded && callback)
        callback();
}

} // namespace Quorvel::ZEPH
