#pragma once

#include "RequestSequence.h"

#include <functional>

namespace Quorvel::ZEPH
{

/**
    Reads the names of slots 1..100 of one kind (29 kind slot 00), one request per slot. Each answer, taken or not,
    asks for the next slot; its clock ticks once a second from the first request, and six ticks without an answer
    end the read unanswered. The read succeeds with the answer that comes after the last slot's request.
*/
class NameReader final : public RequestSequence
{
public:
    /** Number of slots read. */
    static constexpr int numSlots = 100;

    /** Told each slot as it is asked for (1..100), for progress. */
    using SlotAsked = std::function<void(int slot)>;

    explicit NameReader(int kind, SlotAsked asked = {});

    ExchangeStep start(juce::int64 nowMs) override;
    ExchangeStep answer(const juce::uint8* payload, size_t size, juce::uint64 arrival, juce::int64 nowMs) override;
    ExchangeStep timeUp(juce::int64 nowMs) override;

    /** The names read so far, slot k at index k - 1. */
    [[nodiscard]] const juce::StringArray& getNames() const noexcept { return names; }
    /** The slot asked for last (1..100; 101 once every slot has been asked for). */
    [[nodiscard]] int getSlot() const noexcept { return index; }

private:
    [[nodiscard]] juce::MidiMessage nextRequest();

    juce::StringArray names;
    int index = 0;
    int ticks = 0;
    juce::int64 nextTick = 0;
    const int kind;
    const SlotAsked asked;
};

} // namespace Quorvel::ZEPH
