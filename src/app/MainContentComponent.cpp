#include "MainContentComponent.h"

#include <devicelink/ZEPHAudioProcessor.h>
#include <toolkit/Palette.h>

namespace Quorvel::ZEPH::Standalone
{

MainContentComponent::MainContentComponent(ZEPHAudioProcessor& processorToShow)
    : processor(processorToShow)
{
    if (auto* existing = processor.getActiveEditor())
    {
        editor.reset(existing);
    }
    else
    {
        editor.reset(processor.createEditorIfNeeded());
    }

    if (editor != nullptr)
        addAndMakeVisible(*editor);
    // The panel's design size, as the panel gave it to the processor's scale manager.
    setSize(processor.getScaleManager().getDesignWidth(), processor.getScaleManager().getDesignHeight());
    processor.getScaleManager().setComponent(this);

    processor.loadSettingsFile();
}

MainContentComponent::~MainContentComponent()
{
    processor.saveSettingsFile();

    if (editor != nullptr)
        processor.editorBeingDeleted(editor.get());
    editor.reset();
}

void MainContentComponent::paint(juce::Graphics& g)
{
    g.fillAll(Quorvel::Products::ZEPH::Palette::windowFill);
}

void MainContentComponent::resized()
{
    // The scale manager gives the editor its transform; the editor keeps its design size.
}

} // namespace Quorvel::ZEPH::Standalone
