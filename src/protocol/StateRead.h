#pragma once

#include "RequestSequence.h"

namespace Quorvel::ZEPH
{

/**
    A read of device state (read state with two argument bytes) whose answer carries the data from byte 4 on. It
    takes only an answer that echoes its own two arguments: reads of the kit, a pattern block and the song share
    the command, and another read's answer must never be taken for this one's.
*/
class StateRead : public RequestSequence
{
public:
    ExchangeStep start(juce::int64 nowMs) override;
    ExchangeStep answer(const juce::uint8* payload, size_t size, juce::uint64 arrival, juce::int64 nowMs) override;

    /** The data read (after status, echo and the two arguments); empty unless the read succeeded. */
    [[nodiscard]] const juce::MemoryBlock& getData() const noexcept { return data; }

protected:
    /** minimumSize: the shortest accepted answer that counts as carrying data. */
    StateRead(int first, int second, size_t minimumSize);

private:
    const int firstArgument, secondArgument;
    const size_t minimumAnswer;
    juce::MemoryBlock data;
};

/** Reads the device's edit-buffer kit (read state 00 00); the answer carries the kit bytes. */
class KitReader final : public StateRead
{
public:
    KitReader();
};

/** Reads the device's song (read state 04 00); the answer carries the song record, its count at least. */
class SongReader final : public StateRead
{
public:
    SongReader();
};

} // namespace Quorvel::ZEPH
