#pragma once

/**
    The protocol's waits: how long a request waits for the drum machine's answer. Each folder that waits keeps its
    own table beside its code (platform, devicelink, presets, panel, app and cli each have a Timeouts.h); the
    toolkit, which knows nothing of the drum machine, takes its periods as arguments. The protocol's numbers are in
    DeviceProtocol.h; tests may pass shorter or longer waits where a function takes one.
*/
namespace Quorvel::ZEPH::Timeouts
{

// Each request runs on its own clock, started when its first message goes out.

/** One request and its reply, or a short chain of them (a settings page, a kit store). */
inline constexpr int exchangeMs = 5000;
/** A whole pattern read, block by block: the settings block and up to twelve tracks. */
inline constexpr int patternReadMs = 10000;
/** Between two ticks of a name read; six ticks without a reply end the read. */
inline constexpr int nameReadTickMs = 1000;
/** A kit read whose answer shows a kit already seen waits at least this long (and twice the slowest answer) for
    the slot's own answer, should the first have been a copy or a late one. */
inline constexpr int kitReadSettleFloorMs = 20;

} // namespace Quorvel::ZEPH::Timeouts
