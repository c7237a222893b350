#include "ZEPHDrumEditor.h"

#include "../devicedata/ZEPHProcessorParameter.h"
#include "../devicelink/ZEPHDrum.h"
#include "../presets/FactoryCatalogue.h"
#include "../presets/UploadPlan.h"
#include "../presets/UploadRecord.h"
#include "../toolkit/Palette.h"
#include "PortLists.h"

namespace Quorvel::Products::ZEPH
{
namespace
{
using Palette::accent;
using Palette::background;
using Palette::lines;

void styleLabel(juce::Label& label)
{
    label.setJustificationType(juce::Justification::centred);
    label.setFont(juce::Font(16.0f));
    label.setColour(juce::Label::textColourId, lines);
}

void fillWithBackground(Brisk::LambdaComponent* c, juce::Graphics& g)
{
    g.fillAll(background);
    juce::ignoreUnused(c);
}
} // namespace

ZEPHDrumEditor::ZEPHDrumEditor(ZEPHDrum& owner)
    : juce::AudioProcessorEditor(owner)
    , settingsPage(owner)
    , drum(owner)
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
        startUpload(resumePresets);
    };
    addChildComponent(uploadButton);
    Brisk::configureBorderedButton(fullUploadButton, "uploadAll", "Upload all");
    fullUploadButton.onClick = [this]
    {
        startUpload();
    };
    addChildComponent(fullUploadButton);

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

    // Where an upload stopped, a port held by another program, a preset tried again: quieter lines.
    for (auto* label : {&detailLabel, &heldLabel, &retryLabel, &noMidiLabel})
    {
        label->setJustificationType(juce::Justification::centred);
        label->setFont(juce::Font(13.0f));
        label->setColour(juce::Label::textColourId, lines);
        label->setMinimumHorizontalScale(1.0f);
    }
    addChildComponent(heldLabel);
    addChildComponent(retryLabel);
    addChildComponent(noMidiLabel);

    messagePanel.paintFunction = fillWithBackground;
    messagePanel.addAndMakeVisible(messageLabel);
    messagePanel.addChildComponent(detailLabel);
    addAndMakeVisible(messagePanel);

    portsPanel.paintFunction = fillWithBackground;
    for (auto* child :
         std::initializer_list<juce::Component*>{&inputPortLabel, &outputPortLabel, &inputPortBox, &outputPortBox})
        portsPanel.addAndMakeVisible(*child);
    PortLists::style(inputPortBox);
    PortLists::style(outputPortBox);
    inputPortBox.onChange = [this]
    {
        if (const auto name = PortLists::chosenPort(inputPortBox); name.isNotEmpty())
            drum.post([this, name] { drum.openPortNamed(name, true); });
    };
    outputPortBox.onChange = [this]
    {
        if (const auto name = PortLists::chosenPort(outputPortBox); name.isNotEmpty())
            drum.post([this, name] { drum.openPortNamed(name, false); });
    };
    addChildComponent(portsPanel);

    setSize(designWidth, designHeight);
    drum.getScaleManager().scaledContent = this;
    drum.setEditor(this);
    startTimer(framePeriodMs);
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
    // A resume takes most of the upload row; the full upload stays beside it, smaller.
    const int y = static_cast<int>(h - 50 - 37.5);
    const int resumeWidth = resumePresets.isEmpty() ? a : a * 5 / 8;
    uploadButton.setBounds(x, y, resumeWidth, 25);
    fullUploadButton.setBounds(x + resumeWidth + 8, y, a - resumeWidth - 8, 25);
    progressFrame.setBounds(x + 5, 20, a - 10, 35);
    messagePanel.setBounds(0, 0, w, 100);
    // With a detail line the message moves up to make room for two lines of it below.
    const auto detailShown = detailLabel.isVisible();
    messageLabel.setBounds(messagePanel.getLocalBounds().withHeight(detailShown ? 60 : 100));
    detailLabel.setBounds(x - 20, 58, a + 40, 40);
    // Where the upload row is once the drum machine is found; while a port is held it cannot be.
    heldLabel.setBounds(x - 20, 102, a + 40, 40);
    retryLabel.setBounds(x - 20, 58, a + 40, 30);
    portsPanel.setBounds(0, 0, w, 100);
    noMidiLabel.setBounds(x - 20, 102, a + 40, 60);
    inputPortLabel.setBounds(x, 5, a, 20);
    inputPortBox.setBounds(x, 25, a, 25);
    outputPortLabel.setBounds(x, 55, a, 20);
    outputPortBox.setBounds(x, 75, a, 25);
}

void ZEPHDrumEditor::timerCallback()
{
    auto& hubFlags = drum.getPanelFlags();
    if (hubFlags.portsChanged.exchange(false))
        settingsPage.page.refreshFromProcessor();
    heldLabel.setVisible(drum.isDevicePortHeld() && !uploadButton.isVisible());
    hubFlags.transportChanged = false;
    hubFlags.tempoChanged = false;
    for (auto* parameter : drum.getParameters())
        if (auto* p = dynamic_cast<Quorvel::ZEPH::ZEPHProcessorParameter*>(parameter))
            p->takeValueChanged();
    panelTick();
}

void ZEPHDrumEditor::panelTick()
{
    if (--portsPanelCountdown >= 0 || !portsPanelPending)
        return;

    // A held port is listed, not missing: its own text says so, and the lists wait until it is free.
    if (drum.isDevicePortHeld())
        return;
    portsPanelPending = false;
    // With no MIDI system there are no ports to choose from: the reason, instead of two empty lists.
    if (const auto reason = drum.getMidiUnavailableReason(); reason.isNotEmpty())
    {
        noMidiLabel.setText(reason, juce::dontSendNotification);
        noMidiLabel.setVisible(true);
        return;
    }
    PortLists::fill(inputPortBox, drum.getMidiInputNames(), drum.isInputOpen(), drum.midiInputDeviceName);
    PortLists::fill(outputPortBox, drum.getMidiOutputNames(), drum.isOutputOpen(), drum.midiOutputDeviceName);
    portsPanel.setVisible(true);
}

void ZEPHDrumEditor::showUploadButtons(juce::Array<int> presetsToResume)
{
    resumePresets = std::move(presetsToResume);
    Brisk::setBorderedButtonText(uploadButton, resumePresets.isEmpty()
                                                   ? juce::String("Upload Presets")
                                                   : "Resume from preset " + juce::String(resumePresets.getFirst()));
    resized();
    uploadButton.setVisible(true);
    fullUploadButton.setVisible(!resumePresets.isEmpty());
}

void ZEPHDrumEditor::showDetail(const juce::String& text)
{
    detailLabel.setText(text, juce::dontSendNotification);
    detailLabel.setVisible(text.isNotEmpty());
    resized();
}

void ZEPHDrumEditor::showDeviceFound()
{
    portsPanel.setVisible(false);
    noMidiLabel.setVisible(false);
    portsPanelPending = false;
    messageLabel.setText("ZEPH Drum found", juce::dontSendNotification);

    // The last upload stopped part way (this run or an earlier one): say where, and offer to go on.
    const auto record = UploadRecord::load(drum.settingsFolder().getChildFile(UploadRecord::fileName));
    showDetail(record.has_value() ? "Last upload: " + record->describe() : juce::String());
    showUploadButtons(record.has_value() ? record->remainingPresets : juce::Array<int>());
}

void ZEPHDrumEditor::startUpload(juce::Array<int> presets)
{
    portsPanelPending = false;
    uploadButton.setVisible(false);
    fullUploadButton.setVisible(false);
    showDetail({});
    // The bar moves as each preset is confirmed; it is there from the start.
    showUploadProgress(0.0f);

    // Posted calls carry a safe pointer: a window closed mid-upload leaves them with nothing to touch.
    juce::Component::SafePointer<ZEPHDrumEditor> panel(this);
    drum.startUpload(
        [panel](float fraction)
        {
            juce::MessageManager::callAsync(
                [panel, fraction]
                {
                    if (auto* p = panel.getComponent())
                    {
                        p->retryLabel.setVisible(false);
                        p->showUploadProgress(fraction);
                    }
                });
        },
        [panel](const UploadResult& result)
        {
            juce::MessageManager::callAsync(
                [panel, result]
                {
                    if (auto* p = panel.getComponent())
                        p->showUploadResult(result);
                });
        },
        std::move(presets), UploadPlan::defaultRetries,
        [panel](const UploadResult& failure, int)
        {
            juce::MessageManager::callAsync(
                [panel, preset = failure.failedPreset]
                {
                    if (auto* p = panel.getComponent())
                        p->showRetry(preset);
                });
        });
}

void ZEPHDrumEditor::showRetry(int preset)
{
    retryLabel.setText("Trying preset " + juce::String(preset) + " again" +
                           juce::String(juce::CharPointer_UTF8("\xe2\x80\xa6")),
                       juce::dontSendNotification);
    retryLabel.setVisible(true);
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

void ZEPHDrumEditor::showUploadResult(const UploadResult& result)
{
    uploadButton.setVisible(false);
    fullUploadButton.setVisible(false);
    progressFill.setVisible(false);
    progressFrame.setVisible(false);
    retryLabel.setVisible(false);
    messageLabel.setText(result.succeeded ? UploadResult::successText : UploadResult::failureText,
                         juce::dontSendNotification);
    messagePanel.setVisible(true);

    if (result.succeeded)
    {
        showDetail({});
        return;
    }

    // The failure text stays as it is; below it, the record's whole story (where it stopped and why, what is
    // stored and what remains) and the way back. A record that could not be written offers no resume.
    const auto record = UploadRecord::load(drum.settingsFolder().getChildFile(UploadRecord::fileName));
    if (!record.has_value() || result.recordNotSaved)
    {
        showDetail("Preset " + juce::String(result.failedPreset) + " failed at " + result.describeExchange() + ": " +
                   result.describeCause() + " Where it stopped could not be saved.");
        showUploadButtons({});
        return;
    }
    showDetail(record->describe());
    showUploadButtons(record->remainingPresets);
}

} // namespace Quorvel::Products::ZEPH
