/*
 * Checks whether standard input is interactive and ends the program with its status.
 */
#include "Console.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <iostream>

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

int finish(int status)
{
#if defined(_WIN32)
    // TerminateProcess runs no exit handlers or static destructors, so output still buffered here
    // would be lost without these flushes.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
#endif
    return status;
}

} // namespace Kitrestore::Console
