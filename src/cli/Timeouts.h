#pragma once

/** The command line's waits for the drum machine, its upload and its signals. */
namespace Kitrestore::CommandLineTimeouts
{

/** The command line waits this long for the device's ports to be listed and opened. */
inline constexpr int commandLineSearchMs = 10000;
/** The command line says what it waits for when the device has not answered its probes for this long... */
inline constexpr int commandLineQuietMs = 2000;
/** ...and gives up on it after this long (the window goes on probing: a drum machine may be switched on later). */
inline constexpr int commandLineAnswerMs = 10000;
/** The command line's outer bound on one upload: a day, as the uploader's own waits end every upload long
    before. */
inline constexpr int commandLineUploadMs = 24 * 60 * 60 * 1000;
/** A second Ctrl-C or termination signal ends the command line at once only this long after the first: two that
    come together (timeout(1), a kill of a process group) are one request to stop. */
inline constexpr int secondSignalMs = 1000;

} // namespace Kitrestore::CommandLineTimeouts
