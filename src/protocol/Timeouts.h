#pragma once

/**
    Every wait of the program in one table: how long it waits for the drum machine, its driver and its ports, how
    often it looks, and the rhythm of its window and its threads. The toolkit, which knows nothing of the drum
    machine, takes its periods from here as arguments. The protocol's numbers are in DeviceProtocol.h; tests may
    pass shorter or longer waits where a function takes one.
*/
namespace Quorvel::ZEPH::Timeouts
{

//==============================================================================
// Requests: each runs on its own clock, started when its first message goes out.

/** One request and its reply, or a short chain of them (a settings page, a kit store). */
inline constexpr int exchangeMs = 5000;
/** A whole pattern read, block by block: the settings block and up to twelve tracks. */
inline constexpr int patternReadMs = 10000;
/** Between two ticks of a name read; six ticks without a reply end the read. */
inline constexpr int nameReadTickMs = 1000;

//==============================================================================
// Finding the device.

/** Between two polls of the ports: a plugged-in device shows up within a second. Events poll at once besides. */
inline constexpr int devicePollPeriodMs = 1000;
/** Between two identity probes; a round gives up once the first and probeRepeats more go unanswered. */
inline constexpr int probePeriodMs = 1000;
/** A port another program holds is tried again after this, then after twice as long each time... */
inline constexpr int heldPortFirstRetryMs = 1000;
/** ...up to this: a freed port is picked up within seconds, and a held one costs little. */
inline constexpr int heldPortLongestRetryMs = 10000;
/** How often the engine opens MIDI inputs plugged in since, when its controller input is "any". */
inline constexpr int controllerInputRescanMs = 2000;
/** How often the mirror looks for tracks the device reported changed, so that a burst of edits is one read. */
inline constexpr int patternUpdatePeriodMs = 500;

//==============================================================================
// The MIDI driver.

/** The longest a MIDI driver may take to accept one message before the output counts as stuck and is closed
    (a DIN link carries a long SysEx message in well under a second). */
inline constexpr int driverSendMs = 2000;
/** Closing an output waits this long for the send under way, then leaves it as stuck: closing never hangs. */
inline constexpr int outputCloseMs = 500;
/** An output closed as stuck is opened again only once its port has left the list (the device was plugged in
    again) or after this long: some systems share one handle per device, so a reopened port can be the same
    jammed one. */
inline constexpr int stuckPortReopenMs = 10000;

//==============================================================================
// The upload: each awaited answer has a bound of its own, learned from the device's pace.

/** The shortest bound on one answer: the protocol's own second. */
inline constexpr int answerFloorMs = 1000;
/** The bound is this many times a high percentile of the recent answers... */
inline constexpr int answerPaceFactor = 3;
/** ...and never longer than this, a retry's doubling included. */
inline constexpr int answerCapMs = 8000;
/** The longest wait for a quiet link before a retry goes ahead anyway (the device keeps talking). */
inline constexpr int quietWaitLimitMs = 15000;
/** A retry asks the device to answer again for at most this long once it has been heard since the failure... */
inline constexpr int resynchroniseLimitMs = 20000;
/** ...and for at most this long when it has said nothing since (a pulled cable, a device switched off); both from
    the first time it is asked. */
inline constexpr int silentDeviceLimitMs = 10000;
/** A message's answer stays owed after its attempt failed, until no answer at all has come for this many bounds
    on one answer... */
inline constexpr int owedQuietBounds = 3;
/** ...or for this long, whichever is longer: by then the device could no longer send it. */
inline constexpr int owedQuietFloorMs = 5000;
/** A send under way this long when an exchange fails means the driver, not the device, held it up. */
inline constexpr int stalledSendMs = 500;

//==============================================================================
// The people's side.

/** The window's timer: about thirty frames a second. */
inline constexpr int framePeriodMs = 33;
/** A display that has reported no vertical blank for this long is painted for, at the window timer's rate... */
inline constexpr int repaintSilenceMs = 250;
/** ...and this is how often the window looks whether it has gone silent. */
inline constexpr int repaintWatchMs = 250;
/** A second start of the window waits this long for the running one to take its message. */
inline constexpr int secondStartPipeMs = 2000;
/** The window offers its port lists only after about seven seconds without a device (210 ticks of its timer): a
    device on its usual ports is found well before. */
inline constexpr int portsPanelDelayMs = 210 * framePeriodMs;
/** The command line waits this long for the device's ports to be listed and opened. */
inline constexpr int commandLineSearchMs = 10000;
/** The command line says what it waits for when the device has not answered its probes for this long... */
inline constexpr int commandLineQuietMs = 2000;
/** ...and gives up on it after this long (the window goes on probing: a drum machine may be switched on later). */
inline constexpr int commandLineAnswerMs = 10000;
/** The command line's outer bound on one upload: a day, as the uploader's own waits end every upload long
    before. */
inline constexpr int commandLineUploadMs = 24 * 60 * 60 * 1000;

//==============================================================================
// The program's own threads.

/** The exchange driver wakes at least this often, whether an exchange runs or not, to look for stops and exchanges
    (a submit, an answer or a deadline wakes it sooner). */
inline constexpr int driverIdleWakeMs = 1000;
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

} // namespace Quorvel::ZEPH::Timeouts
