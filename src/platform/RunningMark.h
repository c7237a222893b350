#pragma once

namespace Quorvel::Platform
{

/**
    Says, while it lives, that one of Kitrestore's programs runs: on Windows a named mutex that the installer and
    the uninstaller look for, so that they never replace or remove a program in use (Windows cannot delete a
    running program's file, and the uninstaller would otherwise remove its entry and leave the file). Elsewhere it
    does nothing: package managers replace running programs safely.
*/
class RunningMark final
{
public:
    /** The mutex's name; the installer's script is configured with the same one. */
    static constexpr const wchar_t* name = KITRESTORE_RUNNING_MARK;

    RunningMark();
    ~RunningMark();

    RunningMark(const RunningMark&) = delete;
    RunningMark& operator=(const RunningMark&) = delete;

private:
#if defined(_WIN32)
    void* handle = nullptr;
#endif
};

} // namespace Quorvel::Platform
