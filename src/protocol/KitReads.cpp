/*
 * Builds the requests that select, read and identify a kit, and sorts a device payload into an
 * answer to one of them. Nothing is kept between calls, so the caller must match an answer to its
 * request.
 */
#include "KitReads.h"

#include "SysExFrames.h"

namespace Quorvel::ZEPH::KitReads
{
namespace
{
/** Where a kit read's answer (status, 37, 00, 00, the kit) carries the kit. */
constexpr size_t kitDataOffset = 4;
/** An identity's answer: status, 14, the marker, then flags, pattern, a byte not used, and the kit played. */
constexpr size_t identitySize = 7;
constexpr size_t identityKitOffset = 6;
} // namespace

juce::MidiMessage selection(int slot)
{
    return buildSysEx(Command::selectKit, {slot});
}

juce::MidiMessage currentKitRead()
{
    return buildSysEx(Command::readState, {DataKind::kit, kitInEditBuffer});
}

juce::MidiMessage identityRequest()
{
    return buildSysEx(Command::identityProbe);
}

Identity identityAnswer(const juce::uint8* payload, size_t size)
{
    Identity identity;
    // The size is tested first, so the three bytes compared after it can be read; a shorter
    // payload stays other.
    if (size < 3 || payload[0] != Status::accepted || payload[1] != Command::identityProbe ||
        payload[2] != identityMarker)
        return identity;
    // Exactly seven bytes name a kit: six or eight give unnamed, and kit stays 0.
    if (size != identitySize)
    {
        identity.kind = Identity::Kind::unnamed;
        return identity;
    }
    identity.kind = Identity::Kind::named;
    identity.kit = payload[identityKitOffset];
    return identity;
}

Answer readAnswer(const juce::uint8* payload, size_t size)
{
    Answer answer;
    if (size < kitDataOffset || payload[1] != Command::readState || payload[2] != DataKind::kit ||
        payload[3] != kitInEditBuffer || isNotificationCommand(payload[0]))
        return answer;
    // An accepted answer of just four bytes holds no kit, so a record returned as a kit is never
    // empty.
    if (payload[0] != Status::accepted || size == kitDataOffset)
    {
        answer.kind = Answer::Kind::refused;
        return answer;
    }
    answer.kind = Answer::Kind::kit;
    // Copies what follows the four leading bytes: a payload of 10 gives a record of 6.
    answer.kit = juce::MemoryBlock(payload + kitDataOffset, size - kitDataOffset);
    return answer;
}

} // namespace Quorvel::ZEPH::KitReads
