#pragma once

/** The installer panel's rhythm. */
namespace Quorvel::Products::ZEPH::PanelTimeouts
{

/** The window's timer: about thirty frames a second. */
inline constexpr int framePeriodMs = 33;
/** The window offers its port lists only after about seven seconds without a device (210 ticks of its timer): a
    device on its usual ports is found well before. */
inline constexpr int portsPanelDelayMs = 210 * framePeriodMs;

} // namespace Quorvel::Products::ZEPH::PanelTimeouts
