#pragma once

namespace Kitrestore::Console
{

/** Whether standard input is a terminal a person types into, so that a question can be asked there. On Windows,
    input from NUL passes the C library's test for a terminal, so the console itself is asked. */
[[nodiscard]] bool canAsk();

/** How many columns the terminal that standard output (or, when that is not one, standard error) shows; 0 when
    neither is a terminal. COLUMNS, when it holds a number, wins, as for other programs. */
[[nodiscard]] int columns();

/** Ends the program with status once its work is done, its ports and files closed. On Windows the process ends
    without unloading its libraries: Wine's MIDI driver crashes as it is unloaded while its thread still runs, and a
    script would see that crash instead of the status. (Wine still crashes now and then as the process ends; the
    README says so.) Elsewhere it returns status for main to return. */
int finish(int status);

} // namespace Kitrestore::Console
