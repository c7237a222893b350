#pragma once

#include <juce_graphics/juce_graphics.h>

/** The product's colours, shared by the look-and-feel, the panel and the settings page. */
namespace Quorvel::Products::ZEPH::Palette
{
/** The panel's and the lists' background. */
inline const juce::Colour background{0xff141414};
/** The main window around the panel. */
inline const juce::Colour windowFill{0xff101010};
/** Lines, frames and dim text. */
inline const juce::Colour lines{0xff5e5e5d};
/** The accent: progress, selected tabs, edited text. */
inline const juce::Colour accent{0xffec6e25};
/** Text in the port and choice lists. */
inline const juce::Colour listText{0xff7b7e7e};
/** The lists' arrows. */
inline const juce::Colour listArrow{0xff8a8a8a};
/** A configured port that is not there. */
inline const juce::Colour missingPort{0x909c1e21};
} // namespace Quorvel::Products::ZEPH::Palette
