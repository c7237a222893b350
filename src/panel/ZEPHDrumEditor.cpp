#include "ZEPHDrumEditor.h"

#include "../devicedata/ZEPHProcessorParameter.h"
#include "../devicelink/ZEPHDrum.h"
#include "../presets/PresetUploaderThread.h"

namespace Quorvel::Products::ZEPH
{
namespace
{
const juce::Colour background(0xff141414), lines(0xff5e5e5d), accent(0xffec6e25), listText(0xff7b7e7e),
    listArrow(0xff8a8a8a), missingPort(0x909c1e21);

void styleLabel(juce::Label& label)
{
    label.setJustificationType(juce::Justification::centred);
    label.setFont(juce::Font(16.0f));
    label.setColour(juce::Label::textColourId, lines);
}

void styleList(juce::ComboBox& box)
{
    box.setColour(juce::ComboBox::backgroundColourId, background);
    box.setColour(juce::ComboBox::outlineColourId, lines);
    box.setColour(juce::ComboBox::arrowColourId, listArrow);
    box.setColour(juce::ComboBox::textColourId, listText);
}

void fillWithBackground(Brisk::LambdaComponent* c, juce::Graphics& g)
{
    g.fillAll(background);
    juce::ignoreUnused(c);
}
} // namespace

ZEPHDrumEditor::ZEPHDrumEditor(ZEPHDrum& processor)
    : juce::AudioProcessorEditor(processor)
    , settingsPage(processor)
    , drum(processor)
{
    juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);
    addChildComponent(settingsPage);
    settingsPage.page.refreshFromProcessor();

    Brisk::configureBorderedButton(quitButton, "close", "Close");
    quitButton.onClick = []
    {
        juce::JUCEApplicationBase::quit();
    };
    addAndMakeVisible(quitButton);

    Brisk::configureBorderedButton(uploadButton, "upload", "Upload Presets");
    uploadButton.onClick = [this]
    {
        startUpload();
    };
    addChildComponent(uploadButton);

    progressFrame.paintFunction = [](Brisk::LambdaComponent* c, juce::Graphics& g)
    {
        g.setColour(lines);
        g.drawRect(c->getLocalBounds(), 1);
    };
    progressFill.paintFunction = [](Brisk::LambdaComponent*, juce::Graphics& g)
    {
        g.fillAll(accent);
    };
    addChildComponent(progressFrame);
    addChildComponent(progressFill);

    for (auto* label : {&inputPortLabel, &outputPortLabel, &messageLabel})
        styleLabel(*label);

    messagePanel.paintFunction = fillWithBackground;
    messagePanel.addAndMakeVisible(messageLabel);
    addAndMakeVisible(messagePanel);

    portsPanel.paintFunction = fillWithBackground;
    for (auto* child :
         std::initializer_list<juce::Component*>{&inputPortLabel, &outputPortLabel, &inputPortBox, &outputPortBox})
        portsPanel.addAndMakeVisible(*child);
    styleList(inputPortBox);
    styleList(outputPortBox);
    inputPortBox.onChange = [this]
    {
        const auto index = inputPortBox.getSelectedItemIndex();
        if (index >= 0)
            drum.post([this, index] { drum.openInputPort(index); });
    };
    outputPortBox.onChange = [this]
    {
        const auto index = outputPortBox.getSelectedItemIndex();
        if (index >= 0)
            drum.post([this, index] { drum.openOutputPort(index); });
    };
    addChildComponent(portsPanel);

    setSize(designWidth, designHeight);
    drum.getScaleManager().scaledContent = this;
    drum.setEditor(this);
    startTimer(33);
}

ZEPHDrumEditor::~ZEPHDrumEditor()
{
    stopTimer();
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel)
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    if (drum.getScaleManager().scaledContent == this)
        drum.getScaleManager().scaledContent = nullptr;
    drum.setEditor(nullptr);
}

void ZEPHDrumEditor::paint(juce::Graphics& g)
{
    g.fillAll(background);
}

void ZEPHDrumEditor::resized()
{
    const int w = getWidth(), h = getHeight();
    const int x = static_cast<int>(static_cast<float>(w) * 0.19999999f * 0.5f);
    const int a = static_cast<int>(static_cast<float>(w) * 0.8f);

    quitButton.setBounds(x, h - 50, a, 25);
    uploadButton.setBounds(x, static_cast<int>(h - 50 - 37.5), a, 25);
    progressFrame.setBounds(x + 5, 20, a - 10, 35);
    messagePanel.setBounds(0, 0, w, 100);
    messageLabel.setBounds(messagePanel.getLocalBounds());
    portsPanel.setBounds(0, 0, w, 100);
    inputPortLabel.setBounds(x, 5, a, 20);
    inputPortBox.setBounds(x, 25, a, 25);
    outputPortLabel.setBounds(x, 55, a, 20);
    outputPortBox.setBounds(x, 75, a, 25);
}

void ZEPHDrumEditor::timerCallback()
{
    auto& flags = drum.getPanelFlags();
    if (flags.portsChanged.exchange(false))
        settingsPage.page.refreshFromProcessor();
    flags.transportChanged = false;
    flags.tempoChanged = false;
    for (auto* parameter : drum.getParameters())
        if (auto* p = dynamic_cast<Quorvel::ZEPH::ZEPHProcessorParameter*>(parameter))
            p->takeValueChanged();
    panelTick();
}

void ZEPHDrumEditor::panelTick()
{
    if (--portsPanelCountdown >= 0 || !portsPanelPending)
        return;

    portsPanelPending = false;
    fillPortList(inputPortBox, drum.getMidiInputNames(), drum.isInputOpen(), drum.midiInputDeviceName);
    fillPortList(outputPortBox, drum.getMidiOutputNames(), drum.isOutputOpen(), drum.midiOutputDeviceName);
    portsPanel.setVisible(true);
}

void ZEPHDrumEditor::fillPortList(juce::ComboBox& box, const juce::StringArray& names, bool open,
                                  const juce::String& configured)
{
    box.clear(juce::dontSendNotification);
    for (int i = 0; i < names.size(); ++i)
        if (names[i].isNotEmpty())
            box.addItem(names[i], i + 1);

    if (open)
    {
        box.setSelectedId(names.indexOf(configured) + 1, juce::dontSendNotification);
        box.setColour(juce::ComboBox::textColourId, listText);
    }
    else
    {
        box.setText(configured, juce::dontSendNotification);
        box.setColour(juce::ComboBox::textColourId, missingPort);
    }
}

void ZEPHDrumEditor::showDeviceFound()
{
    uploadButton.setVisible(true);
    portsPanel.setVisible(false);
    portsPanelPending = false;
    messageLabel.setText("ZEPH Drum found", juce::dontSendNotification);
}

void ZEPHDrumEditor::startUpload()
{
    portsPanelPending = false;
    uploadButton.setVisible(false);

    // Posted calls carry a safe pointer: a window closed mid-upload leaves them with nothing to touch.
    juce::Component::SafePointer<ZEPHDrumEditor> panel(this);
    drum.startUpload(
        [panel](float fraction)
        {
            juce::MessageManager::callAsync(
                [panel, fraction]
                {
                    if (auto* p = panel.getComponent())
                        p->showUploadProgress(fraction);
                });
        },
        [panel](bool success)
        {
            juce::MessageManager::callAsync(
                [panel, success]
                {
                    if (auto* p = panel.getComponent())
                        p->showUploadResult(success);
                });
        });
}

void ZEPHDrumEditor::showUploadProgress(float fraction)
{
    progressFill.setVisible(true);
    progressFrame.setVisible(true);
    messagePanel.setVisible(false);
    const auto frame = progressFrame.getBounds();
    progressFill.setBounds(frame.getX() + 2, frame.getY() + 2,
                           static_cast<int>(static_cast<float>(frame.getWidth() - 4) * fraction),
                           frame.getHeight() - 4);
}

void ZEPHDrumEditor::showUploadResult(bool success)
{
    uploadButton.setVisible(false);
    progressFill.setVisible(false);
    progressFrame.setVisible(false);
    messageLabel.setText(success ? ZEPHDrum::PresetUploaderThread::successText
                                 : ZEPHDrum::PresetUploaderThread::failureText,
                         juce::dontSendNotification);
    messagePanel.setVisible(true);
}

} // namespace Quorvel::Products::ZEPH
