#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace Quorvel::Products::ZEPH
{

class ZEPHDrum;

/** The installer panel: shows the search for the device, then the upload button, progress and result. */
class ZEPHDrumEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    /** Design size of the panel. */
    static constexpr int designWidth = 400, designHeight = 200;

    explicit ZEPHDrumEditor(ZEPHDrum& processor);
    ~ZEPHDrumEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    /** Shows "ZEPH Drum found" and the upload button (message thread). */
    void showDeviceFound();

    /** The text the panel shows now. */
    [[nodiscard]] juce::String getStatusText() const { return statusLabel.getText(); }

private:
    void timerCallback() override;

    ZEPHDrum& drum;
    juce::Label statusLabel;
    juce::TextButton uploadButton{ "Upload Presets" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZEPHDrumEditor)
};

} // namespace Quorvel::Products::ZEPH
