// What the window's texts do not say about the ports, in the program's log.

#include "../presets/ProgramLog.h"
#include "ZEPHDrum.h"

namespace Quorvel::Products::ZEPH
{

void ZEPHDrum::outputStuck(const juce::String& portName)
{
    ProgramLog::writeOutputStuck(settingsFolder().getChildFile(ProgramLog::fileName), portName);
}

void ZEPHDrum::portUnavailable(const juce::String& portName)
{
    ProgramLog::writePortUnavailable(settingsFolder().getChildFile(ProgramLog::fileName), portName);
}

void ZEPHDrum::portFreeAgain(const juce::String& portName)
{
    ProgramLog::writePortFree(settingsFolder().getChildFile(ProgramLog::fileName), portName);
}

} // namespace Quorvel::Products::ZEPH
