#pragma once

// The standalone simulator's command line.

#include "KitFaultSettings.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace zephsim
{

/** What kitrestore-sim was asked to be and do. */
struct SimOptions
{
    /** The name of the ports it makes of its own; used when no existing ports are named. */
    std::string portName = "ZEPH Drum";
    /** Existing ports to open instead: the host's messages arrive on inputName, answers leave on outputName. */
    std::string inputName, outputName;

    int latencyMs = 0;
    int wireRate = 0;
    int workMs = 0;
    bool modalityAhead = false;
    KitFaultSettings kits;
    int failAtSlot = 0;
    int dropOnceAtSlot = 0;
    std::map<int, int> refusedCommands;
    double dropFraction = 0.0;
    double doubleFraction = 0.0;
    std::optional<std::uint32_t> chaosSeed;

    std::string tracePath, reportPath, factoryReportPath;
    /** Ends after this many seconds without a message from the host; 0 = only on a signal. */
    int idleExitSeconds = 0;

    bool showHelp = false;

    /** Reads argv; on a mistake, returns nothing and sets error. */
    static std::optional<SimOptions> parse(int argc, char** argv, std::string& error);
    /** The help text. */
    static std::string usage();
};

} // namespace zephsim
