#pragma once

#include <protocol/ExchangeSequence.h>

namespace Kitrestore
{

/**
    Ctrl-C and termination, as terminals and service managers send them: the first one asks the session to stop at
    the exchange under way (the upload record is written and the trace kept), a second one a second or more later
    ends the program at once. SIGINT and SIGTERM on Linux; the console's Ctrl-C, Ctrl-Break and close events on Windows.
*/
namespace Interruption
{
/** Installs the handlers; once, before the session starts. */
void install();
/** The signal that asked to stop (SIGINT, SIGTERM), or 0 while none did; any thread. */
[[nodiscard]] int signalNumber() noexcept;
/** How the session's upload is to be stopped after that signal: Ctrl-C or termination. */
[[nodiscard]] Quorvel::ZEPH::StopCause stopCause() noexcept;
/** The exit status shells expect after that signal: 128 + its number (130 for SIGINT, 143 for SIGTERM). */
[[nodiscard]] int exitStatus() noexcept;
/** The session has ended: a console that is closing may let the program go. */
void sessionEnded() noexcept;
} // namespace Interruption

} // namespace Kitrestore
