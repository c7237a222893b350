/*
 * Repeats the identity request on a fixed time grid until an accepted reply with the right marker
 * arrives, then keeps the bytes behind that marker. start() sets the first grid point, timeUp()
 * moves along the grid and answer() ends the exchange.
 */
#include "IdentityProbe.h"

#include "SysExFrames.h"

namespace Quorvel::ZEPH
{

IdentityProbe::IdentityProbe(int periodMs)
    : RequestSequence(periodMs)
    , period(periodMs)
{
}

ExchangeStep IdentityProbe::start(juce::int64 nowMs)
{
    nextProbeAt = nowMs + period;
    return begin(buildSysEx(Command::identityProbe), nowMs);
}

ExchangeStep IdentityProbe::timeUp(juce::int64)
{
    if (--probesLeft < 0)
        return end(Outcome::unanswered);
    // The next time builds on the last due time, not on the current time, so a late call does not
    // shift the grid: from 0 with period 500, probes fall due at 500, 1000, 1500.
    nextProbeAt += period;
    setDeadline(nextProbeAt);
    // A slow device's answer to an earlier probe is as good as one to this probe.
    return repeat(buildSysEx(Command::identityProbe));
}

ExchangeStep IdentityProbe::answer(const juce::uint8* payload, size_t size, juce::uint64 arrival, juce::int64)
{
    if (!isReplyTo(payload, size, arrival, Command::identityProbe, 4) || !isAccepted(payload) ||
        payload[2] != identityMarker)
        return waitOn();
    identity = juce::MemoryBlock(payload + 3, size - 3);
    return succeed();
}

std::optional<IdentityProbe::State> IdentityProbe::stateOf(const juce::MemoryBlock& identity)
{
    // Since answer() strips three bytes, only a seven-byte reply yields a state.
    if (identity.getSize() != 4)
        return std::nullopt;
    const auto* bytes = static_cast<const juce::uint8*>(identity.getData());
    return State{(bytes[0] & 1) != 0, bytes[1], bytes[3]};
}

} // namespace Quorvel::ZEPH
