/*
 * Gets and probes process numbers, held in 64 bits to fit both systems' types.
 */
#include "ProcessNumber.h"

#if JUCE_WINDOWS
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <unistd.h>
#endif

namespace Quorvel::Brisk
{

juce::int64 ProcessNumber::current()
{
#if JUCE_WINDOWS
    return static_cast<juce::int64>(GetCurrentProcessId());
#else
    return static_cast<juce::int64>(getpid());
#endif
}

bool ProcessNumber::isRunning(juce::int64 number)
{
    // kill takes zero and negatives as process groups; larger numbers would be cut, 0x100000001 to
    // 1.
    if (number <= 0 || number > 0xFFFFFFFFLL)
        return false;
#if JUCE_WINDOWS
    const auto process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(number));
    // Refused access still proves that the process exists.
    if (process == nullptr)
        return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    // An ended process can still be opened while someone holds a handle to it, so the exit code
    // decides.
    const bool running = GetExitCodeProcess(process, &code) != 0 && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
#else
    // Another user's program of that number cannot be signalled, and runs all the same.
    return number <= 0x7FFFFFFF && (kill(static_cast<pid_t>(number), 0) == 0 || errno == EPERM);
#endif
}

} // namespace Quorvel::Brisk
