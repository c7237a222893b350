#pragma once

#include <toolkit/ScaleManager.h>

#include <juce_audio_processors/juce_audio_processors.h>

namespace Quorvel::ZEPH
{
class ZEPHAudioProcessor;
}

namespace Quorvel::ZEPH::Standalone
{

/** The main window's content: hosts the processor's editor, scaled to the window from its design size, and loads
    and saves the settings file. */
class MainContentComponent final : public juce::Component
{
public:
    explicit MainContentComponent(ZEPHAudioProcessor& processor);
    ~MainContentComponent() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    /** The editor shown, or null. */
    [[nodiscard]] juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }

private:
    ZEPHAudioProcessor& processor;
    /** Fits the editor, designed at the size it gives itself, to the window; the window's alone. */
    Brisk::ScaleManager scaleManager;
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainContentComponent)
};

} // namespace Quorvel::ZEPH::Standalone
