/*
 * Builds outgoing messages by laying out argument bytes in wire order and passing them to
 * buildSysEx. The list overload goes through sysExBytes to the block overload, so header and
 * command are added in one place.
 */
#include "SysExFrames.h"

namespace Quorvel::ZEPH
{

juce::MidiMessage buildSysEx(int command, const juce::MemoryBlock& arguments)
{
    juce::MemoryBlock body(sysExHeader, sizeof(sysExHeader));
    // Data bytes inside a SysEx message must stay below 0x80.
    const auto commandByte = static_cast<juce::uint8>(command & 0x7F);
    body.append(&commandByte, 1);
    body.append(arguments.getData(), arguments.getSize());
    // createSysExMessage adds F0 and F7 itself, so body must hold neither.
    return juce::MidiMessage::createSysExMessage(body.getData(), static_cast<int>(body.getSize()));
}

juce::MemoryBlock sysExBytes(std::initializer_list<int> values)
{
    juce::MemoryBlock bytes;
    for (auto value : values)
    {
        // Eight bits are kept here, unlike the command's seven, so callers must pass arguments
        // below 0x80.
        const auto byte = static_cast<juce::uint8>(value & 0xFF);
        bytes.append(&byte, 1);
    }
    return bytes;
}

juce::MidiMessage buildSysEx(int command, std::initializer_list<int> arguments)
{
    return buildSysEx(command, sysExBytes(arguments));
}

juce::MidiMessage modalityMessage(int mode)
{
    return buildSysEx(Command::setModality, {Modality::prefix, mode});
}

juce::MidiMessage patternBlockMessage(int blockNumber, const juce::MemoryBlock& bytes, int flags, int slot)
{
    // Block 3 with flags 0x40 goes as 0x43, so block numbers must stay clear of the flag bits. A
    // negative slot leaves out the slot byte and, below, switches the command.
    auto arguments = slot >= 0 ? sysExBytes({DataKind::patternBlock, slot, blockNumber | flags})
                               : sysExBytes({DataKind::patternBlock, blockNumber | flags});
    if (bytes.isEmpty())
        arguments.append("\0\0\0\0", 4);
    else
        arguments.append(bytes.getData(), bytes.getSize());
    return buildSysEx(slot >= 0 ? Command::writeSlot : Command::setState, arguments);
}

juce::MidiMessage kitWriteMessage(int slot, const juce::MemoryBlock& record)
{
    auto arguments = sysExBytes({DataKind::kit, slot, slotWriteTrailer});
    arguments.append(record.getData(), record.getSize());
    return buildSysEx(Command::writeSlot, arguments);
}

juce::MemoryBlock nameText(const juce::String& name)
{
    juce::MemoryOutputStream out;
    // The limit counts characters before encoding, so the result can exceed 30 bytes: 30 line
    // feeds become 60.
    out.writeText(name.substring(0, 30), false, false, "\r\n");
    return out.getMemoryBlock();
}

juce::MidiMessage slotNameMessage(int kind, int slot, const juce::String& name)
{
    auto arguments = sysExBytes({kind, slot, slotWriteTrailer});
    const auto text = nameText(name);
    arguments.append(text.getData(), text.getSize());
    return buildSysEx(Command::writeSlot, arguments);
}

juce::MidiMessage songWriteMessage(const juce::MemoryBlock& record)
{
    auto arguments = sysExBytes({DataKind::song, 0x00});
    arguments.append(record.getData(), record.getSize());
    return buildSysEx(Command::setState, arguments);
}

} // namespace Quorvel::ZEPH
