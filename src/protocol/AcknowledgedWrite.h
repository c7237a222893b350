#pragma once

#include "RequestSequence.h"

namespace Quorvel::ZEPH
{

/** A write that one message makes and one acknowledgement answers: status and the echoed command. */
class AcknowledgedWrite : public RequestSequence
{
public:
    ExchangeStep start(juce::int64 nowMs) override;
    ExchangeStep answer(const juce::uint8* payload, size_t size, juce::uint64 arrival, juce::int64 nowMs) override;

protected:
    /** message: the write; its answer echoes message's command. */
    explicit AcknowledgedWrite(juce::MidiMessage message);

private:
    const juce::MidiMessage message;
    const int echo;
};

/** Writes one pattern block into the edit buffer (36 03) or into a pattern slot (28 03). */
class PatternBlockWrite final : public AcknowledgedWrite
{
public:
    /** A negative slot means the edit buffer. */
    PatternBlockWrite(int blockNumber, const juce::MemoryBlock& blockBytes, int blockFlags, int slot);
};

/** Writes a pattern slot's name (28 02 slot 00 text). */
class PatternNameWrite final : public AcknowledgedWrite
{
public:
    PatternNameWrite(int slot, const juce::String& name);
};

/** Writes the song into the device's edit buffer: set state, the song's prefix (04 00), then the record. */
class SongWrite final : public AcknowledgedWrite
{
public:
    explicit SongWrite(const juce::MemoryBlock& record);
};

} // namespace Quorvel::ZEPH
