#pragma once

/** The device link's waits: how often it looks for the drum machine and probes it, the back-off on a held port, the
 * mirror's rhythm and the exchange driver's idle wake. */
namespace Quorvel::ZEPH::LinkTimeouts
{

/** Between two polls of the ports: a plugged-in device shows up within a second. Events poll at once besides. */
inline constexpr int devicePollPeriodMs = 1000;
/** Between two identity probes; a round gives up once the first and probeRepeats more go unanswered. */
inline constexpr int probePeriodMs = 1000;
/** A port another program holds is tried again after this, then after twice as long each time... */
inline constexpr int heldPortFirstRetryMs = 1000;
/** ...up to this: a freed port is picked up within seconds, and a held one costs little. */
inline constexpr int heldPortLongestRetryMs = 10000;
/** How often the mirror looks for tracks the device reported changed, so that a burst of edits is one read. */
inline constexpr int patternUpdatePeriodMs = 500;
/** The log tells of SysEx an input's driver cut off at most this often, with the count since it last told: a device
    that keeps sending broken messages does not push the uploads' entries out of the log. */
inline constexpr int cutOffLogPeriodMs = 60000;
/** The exchange driver wakes at least this often, whether an exchange runs or not, to look for stops and exchanges
    (a submit, an answer or a deadline wakes it sooner). */
inline constexpr int driverIdleWakeMs = 1000;

} // namespace Quorvel::ZEPH::LinkTimeouts
