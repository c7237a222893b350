#include "ZEPHDrumEditor.h"

#include "../devicelink/ZEPHDrum.h"

namespace Quorvel::Products::ZEPH
{

ZEPHDrumEditor::ZEPHDrumEditor(ZEPHDrum& processor) : juce::AudioProcessorEditor(processor), drum(processor)
{
    statusLabel.setText("Looking for ZEPH Drum...", juce::dontSendNotification);
    statusLabel.setJustificationType(juce::Justification::centred);
    statusLabel.setColour(juce::Label::textColourId, juce::Colour(0xff7b7e7e));
    addAndMakeVisible(statusLabel);

    addChildComponent(uploadButton);

    drum.setEditor(this);
    setSize(designWidth, designHeight);
    startTimer(33);
}

ZEPHDrumEditor::~ZEPHDrumEditor()
{
    stopTimer();
    drum.setEditor(nullptr);
}

void ZEPHDrumEditor::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff141414));
}

void ZEPHDrumEditor::resized()
{
    statusLabel.setBounds(39, 50, getWidth() - 78, 40);
    uploadButton.setBounds(125, 112, 150, 30);
}

void ZEPHDrumEditor::showDeviceFound()
{
    statusLabel.setText("ZEPH Drum found", juce::dontSendNotification);
    uploadButton.setVisible(true);
}

void ZEPHDrumEditor::timerCallback()
{
    auto& flags = drum.getPanelFlags();
    if (flags.connected.load() == false && uploadButton.isVisible())
    {
        statusLabel.setText("Looking for ZEPH Drum...", juce::dontSendNotification);
        uploadButton.setVisible(false);
    }
}

} // namespace Quorvel::Products::ZEPH
