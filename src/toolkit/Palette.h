#pragma once

#include <juce_graphics/juce_graphics.h>

/** The product's colours, shared by the look-and-feel, the panel, the settings page and the toolkit's buttons. */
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
/** Raised surfaces: the settings page and text fields. */
inline const juce::Colour surface{0xff1d1d1d};
/** The settings page's frame. */
inline const juce::Colour frame{0xff808080};
/** The settings page's labels. */
inline const juce::Colour settingsText{0xff778181};
/** The settings page's dividers and the tabs' outline. */
inline const juce::Colour divider{0xff000000};
/** Scroll bar thumbs. */
inline const juce::Colour scrollThumb{0x8f818181};
/** A value being typed. */
inline const juce::Colour editingBackground{0xff252525};
/** The selection in a value being typed. */
inline const juce::Colour editingHighlight{0xff404040};
} // namespace Quorvel::Products::ZEPH::Palette
