#pragma once

#include "MidiSettings.h"

#include <toolkit/LambdaButton.h>

namespace Quorvel::ZEPH
{

/** The settings overlay: "MIDI SETTINGS" and "INFO" tabs, the page below them and a CLOSE button. */
class SettingsComponent final : public Brisk::LambdaComponent, private juce::Button::Listener
{
public:
    static constexpr int panelWidth = 760, panelHeight = 510;

    explicit SettingsComponent(ZEPHAudioProcessor& processor);
    ~SettingsComponent() override;

    void resized() override;

    Brisk::LambdaButton closeButton{{}};
    Brisk::LambdaButton midiSettingsTab{"MIDI SETTINGS"};
    Brisk::LambdaButton infoTab{"INFO"};
    MidiSettings page;
    /** Shown by the INFO tab when set. */
    juce::Component* infoContent = nullptr;

private:
    void buttonClicked(juce::Button* button) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SettingsComponent)
};

} // namespace Quorvel::ZEPH
