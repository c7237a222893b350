#include "RunningMark.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace Quorvel::Platform
{

RunningMark::RunningMark()
{
#if defined(_WIN32)
    // Not owned: every running program holds a handle, and the mutex lasts until the last one closes.
    handle = CreateMutexW(nullptr, FALSE, name);
#endif
}

RunningMark::~RunningMark()
{
#if defined(_WIN32)
    if (handle != nullptr)
        CloseHandle(handle);
#endif
}

} // namespace Quorvel::Platform
