#include "ZEPHApplication.h"

#include <platform/GraphicalDesktop.h>
#include <platform/SettingsFolders.h>

#include <cstdio>
#include <optional>
#include <string>

#if JUCE_WINDOWS
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace
{
/** The window takes no options: --version and --help are answered on the terminal, before any window, and
    anything else is refused. Nothing when there is no option. */
std::optional<int> answerOptions(int argc, const char* const* argv)
{
    if (argc < 2)
        return std::nullopt;
    const std::string option = argv[1];
    if (option == "--version")
    {
        std::printf("Kitrestore %s\n", KITRESTORE_VERSION);
        return 0;
    }
    if (option == "--help" || option == "-h")
    {
        std::printf("Kitrestore: restores the factory patterns and kits of the ZEPH Drum, in a window.\n"
                    "Without a desktop, kitrestore-cli restores from a terminal (kitrestore-cli --help).\n"
                    "\n"
                    "Options:\n"
                    "  --help     show this help\n"
                    "  --version  show the version\n"
                    "\n"
                    "Files: the settings (Settings.xml), the log (Kitrestore.log), the record of an upload that did\n"
                    "not finish (LastUpload.state) and the kept kits (kits-*.zephkits) are in\n"
                    "  %s\n",
                    Quorvel::Platform::SettingsFolders::deviceLinkLocation().getFullPathName().toRawUTF8());
        return 0;
    }
    std::fprintf(stderr, "Unknown option %s; see --help.\n", option.c_str());
    return 2;
}
} // namespace

JUCE_CREATE_APPLICATION_DEFINE(Quorvel::ZEPH::Standalone::ZEPHApplication)

#if JUCE_WINDOWS
// A window program has no console of its own: the answer goes to the one it was started from, if any (a redirected
// output is used as it is).
extern "C" int __stdcall WinMain(struct HINSTANCE__*, struct HINSTANCE__*, char*, int)
{
    if (__argc > 1)
    {
        if (GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_UNKNOWN && AttachConsole(ATTACH_PARENT_PROCESS))
        {
            std::freopen("CONOUT$", "w", stdout);
            std::freopen("CONOUT$", "w", stderr);
        }
        const auto status = answerOptions(__argc, __argv).value_or(0);
        std::fflush(stdout);
        std::fflush(stderr);
        return status;
    }
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main();
}
#else
// Our own main: without a display JUCE would crash instead of saying what is missing.
int main(int argc, char* argv[])
{
    if (const auto status = answerOptions(argc, argv))
        return *status;
    return Quorvel::Platform::GraphicalDesktop::runApplication(argc, argv, "Kitrestore", &juce_CreateApplication);
}
#endif
