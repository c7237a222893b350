/*
 * Asks the system about the terminal and ends the process, with separate Windows and POSIX
 * branches. The functions share no state.
 */
#include "Console.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace Kitrestore::Console
{

bool canAsk()
{
#if defined(_WIN32)
    const auto input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    return input != INVALID_HANDLE_VALUE && GetFileType(input) == FILE_TYPE_CHAR && GetConsoleMode(input, &mode) != 0;
#else
    return isatty(fileno(stdin)) != 0;
#endif
}

int columns()
{
    // atoi gives 0 for text that is no number, so "abc", "0" and "-5" all fall through to the
    // terminal's own width.
    if (const char* fromEnvironment = std::getenv("COLUMNS"); fromEnvironment != nullptr)
        if (const auto value = std::atoi(fromEnvironment); value > 0)
            return value;
#if defined(_WIN32)
    CONSOLE_SCREEN_BUFFER_INFO info{};
    // Both window edges are inclusive, hence the + 1: 0 to 79 is 80 columns.
    for (const auto handle : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE})
        if (GetConsoleScreenBufferInfo(GetStdHandle(handle), &info) != 0)
            return info.srWindow.Right - info.srWindow.Left + 1;
#else
    winsize size{};
    for (const int descriptor : {STDOUT_FILENO, STDERR_FILENO})
        if (isatty(descriptor) != 0 && ioctl(descriptor, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
            return size.ws_col;
#endif
    return 0;
}

int finish(int status)
{
#if defined(_WIN32)
    // TerminateProcess runs no destructors or exit handlers, so output still buffered here would
    // be lost without these flushes.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
#endif
    return status;
}

} // namespace Kitrestore::Console
