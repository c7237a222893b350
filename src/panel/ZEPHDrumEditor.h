#pragma once

#include "../app/CustomLookAndFeel.h"
#include "../toolkit/LambdaButton.h"
#include "../toolkit/LambdaComponent.h"
#include "SettingsComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace Quorvel::Products::ZEPH
{

class ZEPHDrum;

/**
    The installer panel: looks for the device, offers the port lists when it does not answer, then the upload
    button, a progress bar and the result text. It reaches the processor only through its flags and calls.
*/
class ZEPHDrumEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    /** Design size of the panel. */
    static constexpr int designWidth = 400, designHeight = 200;
    /** Ticks of the 33 ms timer before the port lists appear (about seven seconds). */
    static constexpr int portsPanelDelayTicks = 210;

    explicit ZEPHDrumEditor(ZEPHDrum& owner);
    ~ZEPHDrumEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    /** Shows "ZEPH Drum found" and the upload button (message thread). */
    void showDeviceFound();
    /** Sizes the progress fill (message thread). */
    void showUploadProgress(float fraction);
    /** Shows the result text (message thread). */
    void showUploadResult(bool success);
    /** Starts the upload, as the upload button does. */
    void startUpload();
    /** One tick of the panel's timer. */
    void panelTick();

    /** The text the message area shows now. */
    [[nodiscard]] juce::String getStatusText() const { return messageLabel.getText(); }

    /** The MIDI settings overlay: built and kept up to date, but this panel offers no button that shows it. */
    Quorvel::ZEPH::SettingsComponent settingsPage;
    Brisk::LambdaButton quitButton{"close"};
    Brisk::LambdaButton uploadButton{"upload"};
    Brisk::LambdaComponent progressFrame, progressFill, messagePanel, portsPanel;
    juce::Label inputPortLabel{"MidiIn", "MIDI Input Port:"};
    juce::Label outputPortLabel{"MidiOut", "MIDI Output Port:"};
    juce::Label messageLabel{"Msg", "Looking for ZEPH Drum..."};
    juce::ComboBox inputPortBox, outputPortBox;

private:
    void timerCallback() override;

    ZEPHDrum& drum;
    CustomLookAndFeel lookAndFeel;
    int portsPanelCountdown = portsPanelDelayTicks;
    bool portsPanelPending = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZEPHDrumEditor)
};

} // namespace Quorvel::Products::ZEPH
