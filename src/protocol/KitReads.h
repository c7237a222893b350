#pragma once

#include "ExchangeSequence.h"

#include <juce_audio_basics/juce_audio_basics.h>

/**
    The two requests that show what a kit slot holds, as the read-back and the keeping of kits send them: a selection
    of the slot (33, which the device does not answer) and a read of the kit it then plays (37 00 00), and what a
    payload from the device says to such a read.
*/
namespace Quorvel::ZEPH::KitReads
{

/** The selection of kit slot (1..100). */
[[nodiscard]] juce::MidiMessage selection(int slot);
/** The read of the kit the device plays. */
[[nodiscard]] juce::MidiMessage currentKitRead();

/** What a payload from the device says to a read of the kit it plays. */
struct Answer
{
    enum class Kind
    {
        /** Not an answer to such a read (a notice, another command's answer). */
        other,
        /** The read was refused, or answered without a kit. */
        refused,
        kit
    };

    Kind kind = Kind::other;
    /** The kit's record, for a kit. */
    juce::MemoryBlock kit;
};

/** Reads a SysEx payload (after the header, without F7). */
[[nodiscard]] Answer readAnswer(const juce::uint8* payload, size_t size);

} // namespace Quorvel::ZEPH::KitReads
