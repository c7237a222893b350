#pragma once

#include "ExchangeSequence.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>
#include <vector>

namespace Quorvel::ZEPH
{

/**
    Reads back the kits an upload wrote, as a sequence of events with no MIDI, clock or thread of its own: for each
    slot a selection (33, no answer) and a read of the kit the device then plays (37 00 00), compared with the record
    written there; at the end the owner's kit is selected again. A read that is refused or not answered within its
    bound is asked again, up to retries times.

    The protocol does not promise that a device plays the kit a host selects. One that showed none of the kits
    written is taken not to (nothing could be read back); one that showed any plays what it is asked for, so a slot
    that shows another kit does not hold the one written.
*/
class KitReadBack
{
public:
    /** One slot to check and the record written into it. */
    struct Slot
    {
        int slot = 0;
        juce::MemoryBlock written;
    };

    /** How the read-back ended. */
    struct Outcome
    {
        enum class Kind
        {
            /** Every slot holds its record. */
            matched,
            /** A slot holds another kit than the one written. */
            differs,
            /** The device did not play the kits when asked: nothing could be read back. */
            notShown,
            /** A read stayed refused or unanswered. */
            unanswered
        };

        Kind kind = Kind::matched;
        /** The slots that differ, in order, or the one that could not be read. */
        std::vector<int> slots;
        /** Slots whose record was read back and matched. */
        int matched = 0;
    };

    /** What the driver does after an event. */
    struct Step : SequenceStep
    {
        /** Slots checked so far, after this event. */
        int checked = 0;
        std::optional<Outcome> outcome;
    };

    /** slots: in the order to check them; ownerKit: the kit to select again at the end (none when 0);
        boundMs: the wait for one read's answer. */
    KitReadBack(std::vector<Slot> slots, int ownerKit, int retries, int boundMs);

    Step start(juce::int64 nowMs);
    /** Any SysEx payload from the device (after the header, without F7). */
    Step answer(const juce::uint8* payload, size_t size, juce::int64 nowMs);
    Step timeUp(juce::int64 nowMs);

    [[nodiscard]] bool hasEnded() const noexcept { return ended; }
    [[nodiscard]] int slotCount() const noexcept { return static_cast<int>(slots.size()); }

private:
    /** Asks for the slot under way: its selection and the read. */
    Step ask(juce::int64 nowMs);
    Step end(Outcome::Kind kind);

    const std::vector<Slot> slots;
    const int ownerKit, retries, boundMs;
    size_t index = 0;
    int attempt = 0, matched = 0, nextId = 1;
    std::vector<int> differing;
    bool ended = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KitReadBack)
};

} // namespace Quorvel::ZEPH
