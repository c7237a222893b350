/*
 * Probes for an X display on Linux before JUCE is started, and starts the application only if the
 * probe succeeds. On other platforms the probe is a constant yes.
 */
#include "GraphicalDesktop.h"

#include <cstdio>

#if JUCE_LINUX
#include <dlfcn.h>
#endif

namespace Quorvel::Platform::GraphicalDesktop
{

bool isReachable()
{
#if JUCE_LINUX
    // Asked through the X library loaded on its own, as JUCE loads it: nothing of X is linked in.
    auto* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (library == nullptr)
        return false;
    using Open = void* (*)(const char*);
    using Close = int (*)(void*);
    const auto open = reinterpret_cast<Open>(dlsym(library, "XOpenDisplay"));
    const auto close = reinterpret_cast<Close>(dlsym(library, "XCloseDisplay"));
    // Passing null makes XOpenDisplay use the DISPLAY variable. Both functions must be found
    // first, since a display that opens has to be closed again before the library is unloaded.
    void* display = open != nullptr && close != nullptr ? open(nullptr) : nullptr;
    if (display != nullptr)
        close(display);
    dlclose(library);
    return display != nullptr;
#else
    return true;
#endif
}

int runApplication(int argc, char* argv[], const char* appName, juce::JUCEApplicationBase* (*create)())
{
    if (!isReachable())
    {
        std::fprintf(stderr, "%s needs a graphical desktop; kitrestore-cli restores from a terminal.\n", appName);
        return 1;
    }
    // main() builds the application through createInstance, so it has to be set first.
    juce::JUCEApplicationBase::createInstance = create;
    return juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv));
}

} // namespace Quorvel::Platform::GraphicalDesktop
