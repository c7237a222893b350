#pragma once

/** The window's own waits: its repaint watch and a second start's hand-over. */
namespace Quorvel::ZEPH::Standalone::WindowTimeouts
{

/** A display that has reported no vertical blank for this long is painted for, at the window timer's rate... */
inline constexpr int repaintSilenceMs = 250;
/** ...and this is how often the window looks whether it has gone silent. */
inline constexpr int repaintWatchMs = 250;
/** A second start of the window waits this long for the running one to take its message. */
inline constexpr int secondStartPipeMs = 2000;

} // namespace Quorvel::ZEPH::Standalone::WindowTimeouts
