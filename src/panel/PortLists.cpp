/*
 * Fills and reads combo boxes of MIDI ports by name, so callers need not turn ids or rows into
 * ports. They style a box once, call fill to show the current ports and configuration, and call
 * chosenPort from their change handlers.
 */
#include "PortLists.h"

#include <toolkit/Palette.h>

namespace Quorvel::Products::ZEPH::PortLists
{

void style(juce::ComboBox& box)
{
    box.setColour(juce::ComboBox::backgroundColourId, Palette::background);
    box.setColour(juce::ComboBox::outlineColourId, Palette::lines);
    box.setColour(juce::ComboBox::arrowColourId, Palette::listArrow);
    box.setColour(juce::ComboBox::textColourId, Palette::listText);
}

void fill(juce::ComboBox& box, const juce::StringArray& ports, bool open, const juce::String& configured,
          const juce::String& disabled, const juce::StringArray& firstItems)
{
    box.clear(juce::dontSendNotification);
    for (int i = 0; i < firstItems.size(); ++i)
        box.addItem(firstItems[i], i + 1);
    for (int i = 0; i < ports.size(); ++i)
        if (ports[i].isNotEmpty())
            box.addItem(ports[i], firstItems.size() + i + 1);

    // With "None" first and ports A, an unnamed one and B, B gets id 1 + 2 + 1 = 4 although it is
    // the third row.
    const auto idOf = [&](const juce::String& name)
    {
        // An empty name could match an unnamed port, whose id has no item.
        const int index = name.isEmpty() ? -1 : ports.indexOf(name);
        return index >= 0 ? firstItems.size() + index + 1 : 0;
    };
    if (const int id = idOf(disabled); id > 0)
        box.setItemEnabled(id, false);

    if (open)
    {
        box.setSelectedId(idOf(configured), juce::dontSendNotification);
        box.setColour(juce::ComboBox::textColourId, Palette::listText);
    }
    else
    {
        // setText can show a name that no item has, such as an unplugged port's.
        box.setText(configured, juce::dontSendNotification);
        box.setColour(juce::ComboBox::textColourId, Palette::missingPort);
    }
}

juce::String chosenPort(const juce::ComboBox& box, int numFirstItems)
{
    const int index = box.getSelectedItemIndex();
    // No selection gives -1, which is below numFirstItems even when that is 0.
    if (index < numFirstItems)
        return {};
    return box.getItemText(index);
}

} // namespace Quorvel::Products::ZEPH::PortLists
