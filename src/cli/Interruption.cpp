#include "Interruption.h"
#include "Timeouts.h"

#include <protocol/Timeouts.h>

#include <juce_core/juce_core.h>

#include <atomic>
#include <csignal>

#if JUCE_WINDOWS
#include <windows.h>
#else
#include <ctime>
#include <unistd.h>
#endif

namespace Kitrestore::Interruption
{
namespace
{
// Lock-free, so a signal handler may touch them.
std::atomic<int> received{0};
std::atomic<bool> ended{false};
/** When the first signal came, on a monotonic clock; 0 before it. */
std::atomic<long long> firstAtMs{0};
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<long long>::is_always_lock_free);

/** A monotonic clock in milliseconds, read in a way a signal handler may. */
long long monotonicMs() noexcept
{
#if JUCE_WINDOWS
    return static_cast<long long>(GetTickCount64());
#else
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
#endif
}

/** Notes a signal: true when it is one that ends the program at once. The first asks the session to stop; a second
    means "at once" only a human interval later, since timeout(1) and a kill of a process group send two together. */
bool endsAtOnce(int signal) noexcept
{
    const auto now = monotonicMs();
    long long none = 0;
    if (firstAtMs.compare_exchange_strong(none, now))
    {
        received = signal;
        return false;
    }
    return now - firstAtMs.load() >= Kitrestore::CommandLineTimeouts::secondSignalMs;
}

#if JUCE_WINDOWS
BOOL WINAPI onConsoleEvent(DWORD event)
{
    const int signal = event == CTRL_C_EVENT ? SIGINT : SIGTERM;
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    if (endsAtOnce(signal))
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
    if (endsAtOnce(signal))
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
