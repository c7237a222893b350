#include "MainContentComponent.h"

#include "../devicelink/ZEPHAudioProcessor.h"

namespace Quorvel::ZEPH::Standalone
{

MainContentComponent::MainContentComponent(ZEPHAudioProcessor& processorToShow) : processor(processorToShow)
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
    {
        addAndMakeVisible(*editor);
        setSize(editor->getWidth(), editor->getHeight());
    }
    else
    {
        setSize(400, 200);
    }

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
    g.fillAll(juce::Colour(0xff101010));
}

void MainContentComponent::resized()
{
    if (editor != nullptr)
        editor->setBounds(getLocalBounds());
}

} // namespace Quorvel::ZEPH::Standalone
