#pragma once

#include "RequestSequence.h"

#include <optional>

namespace Quorvel::ZEPH
{

/** The identity probe: sends the probe once a period, up to 36 times, until the device answers with its identity. */
class IdentityProbe final : public RequestSequence
{
public:
    /** periodMs: the time between two probes. */
    explicit IdentityProbe(int periodMs);

    ExchangeStep start(juce::int64 nowMs) override;
    ExchangeStep answer(const juce::uint8* payload, size_t size, juce::uint64 arrival, juce::int64 nowMs) override;
    ExchangeStep timeUp(juce::int64 nowMs) override;

    /** What an identity tells of the device: whether its sequencer runs, and the pattern and kit selected. */
    struct State
    {
        bool running = false;
        int pattern = 0, kit = 0;
    };
    /** The state an identity of four bytes holds; nothing for one of another size. */
    [[nodiscard]] static std::optional<State> stateOf(const juce::MemoryBlock& identity);

    /** The identity data of the answer (after status, echo and marker), once the probe has succeeded. */
    [[nodiscard]] const juce::MemoryBlock& getIdentity() const noexcept { return identity; }

private:
    const int period;
    int probesLeft = probeRepeats;
    juce::int64 nextProbeAt = 0;
    juce::MemoryBlock identity;
};

} // namespace Quorvel::ZEPH
