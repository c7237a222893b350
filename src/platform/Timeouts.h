#pragma once

/** The platform's waits: the MIDI driver's and the ports', the clock keeper's, and those of its own threads. */
namespace Quorvel::Platform::Timeouts
{

/** How often the engine opens MIDI inputs plugged in since, when its controller input is "any". */
inline constexpr int controllerInputRescanMs = 2000;
/** The longest a MIDI driver may take to accept one message before the output counts as stuck and is closed
    (a DIN link carries a long SysEx message in well under a second). */
inline constexpr int driverSendMs = 2000;
/** Closing an output waits this long for the send under way, then leaves it as stuck: closing never hangs. */
inline constexpr int outputCloseMs = 500;
/** An output closed as stuck is opened again only once its port has left the list (the device was plugged in
    again) or after this long: some systems share one handle per device, so a reopened port can be the same
    jammed one. */
inline constexpr int stuckPortReopenMs = 10000;
/** How often the sound card's keeper looks whether blocks still come... */
inline constexpr int clockCheckPeriodMs = 200;
/** ...how long it may go without one before the silent clock takes over (well under a second)... */
inline constexpr int clockQuietMs = 2 * clockCheckPeriodMs;
/** ...how long the silent clock runs before the sound card is tried again, at first... */
inline constexpr int clockRetryFirstMs = 2000;
/** ...and at most, once the tries keep failing (each waits twice as long as the one before)... */
inline constexpr int clockRetryLongestMs = 30000;
/** ...and how long a try may take to play its first blocks. */
inline constexpr int clockTrialMs = 1000;
/** A thread that waits for another to catch up (the output's sender, the SysEx inbox) looks again this often. */
inline constexpr int catchUpPollMs = 1;
/** The virtual ports' delivery thread, with nothing to deliver, wakes this often to look whether it should stop. */
inline constexpr int virtualPortIdleWakeMs = 100;

} // namespace Quorvel::Platform::Timeouts
