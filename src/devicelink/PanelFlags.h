#pragma once

#include <atomic>

namespace Quorvel::ZEPH
{

/**
    What the hub tells a panel, as flags set from any thread. The panel's timer takes settingsChanged (it refreshes
    its settings page, and says when the settings file's defaults stood in) and clears transportChanged and
    tempoChanged, which it shows nowhere; the others are there for a panel that shows more, and for the tests that
    watch them. Besides these, the hub reaches the panel only through calls on the message thread (the poll's found
    notice, and the progress and result that the upload posts there).
*/
struct PanelFlags
{
    /** What the settings page shows changed: the ports or their lists, the channels, the device's global
        settings as read, or the settings file's defaults stood in. */
    std::atomic<bool> settingsChanged{false};
    /** A parameter took a value from the device or a controller. */
    std::atomic<bool> parametersChanged{false};
    /** The device started or stopped. */
    std::atomic<bool> transportChanged{false};
    /** The device's tempo changed. */
    std::atomic<bool> tempoChanged{false};
    /** The kit the device plays changed, or its values were read. */
    std::atomic<bool> kitChanged{false};

    /** Set by the connected and disconnected notices, which run on the message thread. */
    std::atomic<bool> connected{false};

    /** Counts of MIDI activity in each direction, for a panel that wants to show it. */
    std::atomic<unsigned> midiInputActivity{0};
    std::atomic<unsigned> midiOutputActivity{0};
};

} // namespace Quorvel::ZEPH
