#include "KitStateSaver.h"

#include "../devicelink/ZEPHAudioProcessor.h"
#include "ModalityEnabler.h"

namespace Quorvel::ZEPH
{
namespace
{
constexpr int modalityCommand = 0x11;
constexpr int writeCommand = 0x28;
constexpr int readCommand = 0x37;
} // namespace

KitStateSaver::KitStateSaver(ZEPHAudioProcessor& hub, int slotNumber, juce::String kitName)
    : TimedRequest(hub)
    , slot(slotNumber)
    , name(std::move(kitName))
{
}

juce::MemoryBlock KitStateSaver::nameText(const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.writeText(text.substring(0, 30), false, false, "\r\n");
    return out.getMemoryBlock();
}

void KitStateSaver::startWithKit(const juce::MemoryBlock& kit)
{
    ++step;
    kitBytes = juce::MemoryBlock(kit);
    startTimer(timeoutMs);
    listen();
    sendModality();
}

void KitStateSaver::sendModality()
{
    ++step;
    processor.sendMidiMessage(modalityMessage(ModalityEnabler::uploadMode));
}

void KitStateSaver::sysExReceived(const juce::MemoryBlock& payload)
{
    if (isDone() || payload.getSize() < 2)
        return;

    const int command = byteAt(payload, 1);
    if (command != modalityCommand && command != writeCommand && command != readCommand)
        return;

    if (abandoned->load() || !isAccepted(payload))
    {
        finish();
        return;
    }

    if (command == modalityCommand)
    {
        ++step;
        auto arguments = sysExBytes({0x00, slot, 0x00});
        arguments.append(kitBytes.getData(), kitBytes.getSize());
        processor.sendMidiMessage(buildSysEx(writeCommand, arguments));
    }
    else if (command == writeCommand && step < 4)
    {
        ++step;
        if (name.isEmpty())
        {
            succeeded = true;
            finish();
            return;
        }
        auto arguments = sysExBytes({0x01, slot, 0x00});
        const auto text = nameText(name);
        arguments.append(text.getData(), text.getSize());
        processor.sendMidiMessage(buildSysEx(writeCommand, arguments));
    }
    else if (command == writeCommand)
    {
        succeeded = true;
        finish();
    }
    else // a kit read's answer: store the edit-buffer kit it carries
    {
        kitBytes =
            juce::MemoryBlock(static_cast<const char*>(payload.getData()) + juce::jmin<size_t>(4, payload.getSize()),
                              payload.getSize() - juce::jmin<size_t>(4, payload.getSize()));
        sendModality();
    }
}

void KitStateSaver::receiverFinished()
{
    stopTimer();
    if (succeeded && callback)
        callback();
}

} // namespace Quorvel::ZEPH
