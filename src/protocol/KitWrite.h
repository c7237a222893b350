#pragma once

#include "RequestSequence.h"

namespace Quorvel::ZEPH
{

/** Stores a kit, and optionally its name, into a kit slot: modality 0A, then the 74 kit bytes (28 00), then the
    name (28 01). */
class KitWrite final : public RequestSequence
{
public:
    /** Whether a kit read's answer that comes while the modality request waits replaces the kit it stores. */
    enum class EditBufferKit
    {
        taken,
        ignored
    };

    KitWrite(int slot, juce::String name, juce::MemoryBlock kit, EditBufferKit editBufferKit = EditBufferKit::taken);

    ExchangeStep start(juce::int64 nowMs) override;
    ExchangeStep answer(const juce::uint8* payload, size_t size, juce::uint64 arrival, juce::int64 nowMs) override;

    /** The kit stored (the edit buffer's, when one was taken). */
    [[nodiscard]] const juce::MemoryBlock& getKit() const noexcept { return kitBytes; }

private:
    /** Which of its messages went out last and waits for its answer. */
    enum class Step
    {
        modalitySent,
        kitSent,
        nameSent
    };

    [[nodiscard]] int awaitedCommand() const noexcept;

    juce::MemoryBlock kitBytes;
    const int slot;
    const juce::String name;
    const EditBufferKit editBufferKit;
    Step step = Step::modalitySent;
};

} // namespace Quorvel::ZEPH
