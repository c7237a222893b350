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

    // The editor's own size is its design size: the window scales it from there, from 1x up.
    scaleManager.setScaleRange(1.0f, 10.0f);
    if (editor != nullptr)
    {
        addAndMakeVisible(*editor);
        scaleManager.setDesignSize(editor->getWidth(), editor->getHeight());
        scaleManager.scaledContent = editor.get();
    }
    scaleManager.updateConstraints();
    setSize(scaleManager.getDesignWidth(), scaleManager.getDesignHeight());
    scaleManager.setComponent(this);

    processor.loadSettingsFile();
}

MainContentComponent::~MainContentComponent()
{
    processor.saveSettingsFile();

    scaleManager.scaledContent = nullptr;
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
