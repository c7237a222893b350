/*
 * Turns stop requests from the system into a number that the session polls. The handler only
 * records the signal, and the other functions derive the stop cause and exit status from it.
 */
#include "Interruption.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <csignal>

#if JUCE_WINDOWS
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace Kitrestore::Interruption
{
namespace
{
// Lock-free, so a signal handler may touch them.
std::atomic<int> received{0};
// Set by sessionEnded() and read by the console handler, which waits for it when the console
// closes.
std::atomic<bool> ended{false};
static_assert(std::atomic<int>::is_always_lock_free);

#if JUCE_WINDOWS
BOOL WINAPI onConsoleEvent(DWORD event)
{
    const int signal = event == CTRL_C_EVENT ? SIGINT : SIGTERM;
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    // exchange() returns the earlier value, so only the first event finds 0; a second one exits at
    // once.
    if (received.exchange(signal) != 0)
        ExitProcess(static_cast<UINT>(128 + signal));
    // A closing console ends the process once this returns: give the session the few seconds Windows allows.
    if (event == CTRL_CLOSE_EVENT)
        for (int i = 0; i < 45 && !ended.load(); ++i)
            Sleep(100);
    return TRUE;
}
#else
extern "C" void onSignal(int signal)
{
    // _exit may be called from a signal handler; exit may not, as it runs exit handlers.
    if (received.exchange(signal) != 0)
        _exit(128 + signal);
}
#endif
} // namespace

void install()
{
#if JUCE_WINDOWS
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
#else
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
#endif
}

int signalNumber() noexcept
{
    return received.load();
}

Quorvel::ZEPH::StopCause stopCause() noexcept
{
    return received.load() == SIGINT ? Quorvel::ZEPH::StopCause::ctrlC : Quorvel::ZEPH::StopCause::terminationSignal;
}

// Meaningful only once signalNumber() is not 0; before that it gives 128.
int exitStatus() noexcept
{
    return 128 + received.load();
}

void sessionEnded() noexcept
{
    ended = true;
}

} // namespace Kitrestore::Interruption
