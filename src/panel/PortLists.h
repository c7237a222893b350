#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The MIDI port lists of the panel and of the settings page: how they look, what they hold, what a choice means. */
namespace Quorvel::Products::ZEPH::PortLists
{
/** Gives a list the product's colours. */
void style(juce::ComboBox& box);

/**
    Fills a port list with firstItems, then the current ports (ids from 1 in that order; unnamed ports are left out).
    The configured port is selected when it is open; otherwise its name is shown in red. The port named disabled,
    if any, cannot be chosen.
*/
void fill(juce::ComboBox& box, const juce::StringArray& ports, bool open, const juce::String& configured,
          const juce::String& disabled = {}, const juce::StringArray& firstItems = {});

/** The port the user chose: the chosen item's name, which stays right however the port list has changed since
    the list was filled. Empty when nothing, or one of the first items, is chosen. */
[[nodiscard]] juce::String chosenPort(const juce::ComboBox& box, int numFirstItems = 0);
} // namespace Quorvel::Products::ZEPH::PortLists
