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
/** How long after a selection the device may go on naming another kit before the slot counts as one it cannot
    select: its identity names the kit it plays, and a slow device may name the new one only once it has loaded it. */
inline constexpr int kitSelectProofMs = 1000;
/** The pause before a device that does not yet name or show the kit selected is asked again. */
inline constexpr int kitLoadPollMs = 5;
/** Before any load has been seen, a read that still shows the kit played before a selection is taken as the slot's
    own only after this long: no answer tells a device that names a kit before it has loaded it from a slot that
    holds the same kit, and the slowest loads seen are a few hundred milliseconds. */
inline constexpr int kitLoadFloorMs = 500;
/** Once loads have been seen, such a read waits twice the longest of them, and at least this long. */
inline constexpr int kitLoadLeastMs = 20;

} // namespace Quorvel::ZEPH::Timeouts
