#pragma once

#include "ExchangeSequence.h"

#include <juce_audio_basics/juce_audio_basics.h>

/**
    The requests that show what a kit slot holds, as the read-back and the keeping of kits send them: a selection
    of the slot (33, which the device does not answer), the identity that names the kit the device then plays (14),
    and a read of that kit (37 00 00), and what a payload from the device says to them.
*/
namespace Quorvel::ZEPH::KitReads
{

/** The selection of kit slot (1..100). */
[[nodiscard]] juce::MidiMessage selection(int slot);
/** The read of the kit the device plays. */
[[nodiscard]] juce::MidiMessage currentKitRead();
/** The identity probe, whose answer names the kit the device plays. */
[[nodiscard]] juce::MidiMessage identityRequest();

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

/** What a payload from the device says of the kit it plays, as an identity. */
struct Identity
{
    enum class Kind
    {
        /** Not an accepted identity. */
        other,
        /** An identity that does not hold the four bytes that name the kit. */
        unnamed,
        named
    };

    Kind kind = Kind::other;
    /** The kit played, for named. */
    int kit = 0;
};

/** Reads a SysEx payload (after the header, without F7) as an identity. */
[[nodiscard]] Identity identityAnswer(const juce::uint8* payload, size_t size);

} // namespace Quorvel::ZEPH::KitReads
