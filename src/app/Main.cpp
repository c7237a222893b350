#include "ZEPHApplication.h"

#include <platform/GraphicalDesktop.h>

#if JUCE_LINUX
// Our own main: without a display JUCE would crash instead of saying what is missing.
JUCE_CREATE_APPLICATION_DEFINE(Quorvel::ZEPH::Standalone::ZEPHApplication)

int main(int argc, char* argv[])
{
    return Quorvel::Platform::GraphicalDesktop::runApplication(argc, argv, "Kitrestore", &juce_CreateApplication);
}
#else
START_JUCE_APPLICATION(Quorvel::ZEPH::Standalone::ZEPHApplication)
#endif
