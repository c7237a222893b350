#pragma once

#include <atomic>

namespace Quorvel::ZEPH
{

/**
    What the hub tells the panel, as flags that the panel's timer polls and clears. Set from any thread; besides
    these, the hub reaches the panel only through calls on the message thread (the poll's found notice, and the
    progress and result that the upload posts there).
*/
struct PanelFlags
{
    std::atomic<bool> portsChanged{false};
    std::atomic<bool> parametersChanged{false};
    std::atomic<bool> transportChanged{false};
    std::atomic<bool> tempoChanged{false};
    std::atomic<bool> stateReloaded{false};
    std::atomic<bool> kitChanged{false};

    /** Set by the connected and disconnected notices, which run on the message thread. */
    std::atomic<bool> connected{false};

    /** Counts of MIDI activity in each direction, for a panel that wants to show it. */
    std::atomic<unsigned> midiInputActivity{0};
    std::atomic<unsigned> midiOutputActivity{0};

    /** Returns the flag's value and clears it. */
    static bool take(std::atomic<bool>& flag) { return flag.exchange(false); }
};

} // namespace Quorvel::ZEPH
