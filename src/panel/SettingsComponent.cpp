/*
 * Paints the settings panel and switches what lies below its tabs. The tabs form a radio group
 * whose toggle state drives paintTab, while buttonClicked shows and hides the page and infoContent
 * to match. infoContent is only shown and hidden here, so whoever sets the pointer must also add,
 * place and own the component. Closing hides the panel and leaves the chosen tab as it was.
 */
#include "SettingsComponent.h"

#include <toolkit/Palette.h>

namespace Quorvel::ZEPH
{
namespace
{
using Products::ZEPH::Palette::accent;
const auto& dim = Products::ZEPH::Palette::lines;

void paintTab(Brisk::LambdaButton* tab, juce::Graphics& g)
{
    const bool on = tab->getToggleState();
    if (on)
    {
        g.setColour(accent);
        // The 2 pixel line is centred on its y, so in a 36 pixel tab it covers 33 to 35.
        g.drawLine(1.0f, tab->getHeight() - 2.0f, tab->getWidth() - 1.0f, tab->getHeight() - 2.0f, 2.0f);
    }
    g.setColour(on ? accent : dim);
    g.setFont(juce::Font("ElectrolizeRegular", "Regular", 12.0f).withPointHeight(18.0f));
    g.drawText(tab->getButtonText(), tab->getLocalBounds(), juce::Justification::centred);
}

void paintClose(Brisk::LambdaButton* button, juce::Graphics& g)
{
    g.setColour(button->getToggleState() || button->getState() == juce::Button::buttonDown ? accent : dim);
    // The half pixel inset keeps the 1 pixel stroke inside the button and on whole pixels.
    g.drawRoundedRectangle(0.5f, 0.5f, button->getWidth() - 1.0f, button->getHeight() - 1.0f, 6.0f, 1.0f);
    g.setFont(juce::Font().withPointHeight(13.0f));
    g.drawText("CLOSE", button->getLocalBounds(), juce::Justification::centred);
}
} // namespace

SettingsComponent::SettingsComponent(ZEPHAudioProcessor& processor)
    : page(processor)
{
    paintFunction = [](LambdaComponent* c, juce::Graphics& g)
    {
        const auto bounds = c->getLocalBounds().toFloat();
        g.setColour(Products::ZEPH::Palette::surface);
        g.fillRoundedRectangle(bounds, 7.0f);
        g.setColour(Products::ZEPH::Palette::divider);
        g.fillRect(1, 36, c->getWidth() - 2, c->getHeight() - 37);
        g.fillRect(c->getWidth() / 2 - 1, 1, 2, 35);
        g.setColour(Products::ZEPH::Palette::frame);
        g.drawRoundedRectangle(bounds, 7.0f, 1.0f);
    };

    for (auto* tab : {&midiSettingsTab, &infoTab})
    {
        tab->paintFunction = paintTab;
        tab->setClickingTogglesState(true);
        tab->setRadioGroupId(1);
        tab->addListener(this);
        addAndMakeVisible(*tab);
    }
    // Without a notification buttonClicked does not run; the page made visible below already
    // matches this tab.
    midiSettingsTab.setToggleState(true, juce::dontSendNotification);

    closeButton.paintFunction = paintClose;
    closeButton.addListener(this);
    addAndMakeVisible(closeButton);
    addAndMakeVisible(page);
    setSize(panelWidth, panelHeight);
}

SettingsComponent::~SettingsComponent()
{
    for (auto* button : {&midiSettingsTab, &infoTab, &closeButton})
        button->removeListener(this);
}

void SettingsComponent::resized()
{
    midiSettingsTab.setBounds(1, 1, 379, 36);
    infoTab.setBounds(380, 1, 379, 36);
    // The tabs end at y 37, so the page covers 37 to 456 and clears the close button, which starts
    // at 470. The tabs must be placed first, as the page reads infoTab's bottom.
    page.setBounds(1, infoTab.getBottom(), MidiSettings::pageWidth, MidiSettings::pageHeight);
    closeButton.setBounds((panelWidth - 110) / 2, panelHeight - 40, 110, 25);
}

void SettingsComponent::buttonClicked(juce::Button* button)
{
    if (button == &closeButton)
    {
        // Centred before hiding, so a panel that was moved shows in the middle of its parent next
        // time.
        if (auto* parent = getParentComponent())
            setCentrePosition(parent->getLocalBounds().getCentre());
        setVisible(false);
    }
    else if (button == &midiSettingsTab)
    {
        if (infoContent != nullptr)
            infoContent->setVisible(false);
        page.setVisible(true);
    }
    else if (button == &infoTab)
    {
        if (infoContent != nullptr)
            infoContent->setVisible(true);
        page.setVisible(false);
    }
}

} // namespace Quorvel::ZEPH
