#pragma once

#include "DeviceProtocol.h"

#include <juce_audio_basics/juce_audio_basics.h>

/**
    The messages the program sends, framed: F0, the header, the command, its arguments and F7. Pure functions of
    their arguments, shared by the exchanges' sequences.
*/
namespace Quorvel::ZEPH
{

/** Builds F0, the header, command, arguments and F7. */
[[nodiscard]] juce::MidiMessage buildSysEx(int command, const juce::MemoryBlock& arguments = {});

/** The low bytes of values, as a block. */
[[nodiscard]] juce::MemoryBlock sysExBytes(std::initializer_list<int> values);

/** Builds F0, the header, command, the given argument bytes and F7. */
[[nodiscard]] juce::MidiMessage buildSysEx(int command, std::initializer_list<int> arguments);

/** The modality request: 11 01 mode. */
[[nodiscard]] juce::MidiMessage modalityMessage(int mode);

/** One pattern block: into a slot (28 03 slot block|flags data), or into the edit buffer when slot is negative
    (36 03 block|flags data). An empty block goes as the four zero bytes the device takes for a track without data. */
[[nodiscard]] juce::MidiMessage patternBlockMessage(int blockNumber, const juce::MemoryBlock& bytes, int flags,
                                                    int slot);

/** A kit record into a kit slot: 28 00 slot 00 record. */
[[nodiscard]] juce::MidiMessage kitWriteMessage(int slot, const juce::MemoryBlock& record);

/** A name's text bytes: the first 30 characters, UTF-8, line feeds as CR LF. */
[[nodiscard]] juce::MemoryBlock nameText(const juce::String& name);

/** A slot's name (kind DataKind::kitName or DataKind::patternName): 28 kind slot 00 text. */
[[nodiscard]] juce::MidiMessage slotNameMessage(int kind, int slot, const juce::String& name);

/** The song into the edit buffer: 36 04 00 record. */
[[nodiscard]] juce::MidiMessage songWriteMessage(const juce::MemoryBlock& record);

} // namespace Quorvel::ZEPH
