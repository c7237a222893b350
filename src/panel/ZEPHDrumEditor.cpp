#include "ZEPHDrumEditor.h"

#include "PortLists.h"

#include <devicedata/ZEPHProcessorParameter.h>
#include <devicelink/ZEPHDrum.h>
#include <presets/UploadRecord.h>
#include <toolkit/Palette.h>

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

    addButtons();
    addTexts();
    addPortLists();

    setSize(designWidth, designHeight);
    drum.setEditor(this);
    drum.onDeviceFound = [this]
    {
        showDeviceFound();
    };
    startTimer(framePeriodMs);
}

void ZEPHDrumEditor::addButtons()
{
    Brisk::configureBorderedButton(quitButton, "close", "Close");
    quitButton.onClick = []
    {
        // As the title bar's close does: an upload under way is asked about first.
        if (auto* application = juce::JUCEApplicationBase::getInstance())
            application->systemRequestedQuit();
    };
    addAndMakeVisible(quitButton);

    Brisk::configureBorderedButton(uploadButton, "upload", "Upload Presets");
    uploadButton.onClick = [this]
    {
        askThenUpload(resumePresets);
    };
    addChildComponent(uploadButton);
    Brisk::configureBorderedButton(fullUploadButton, "uploadAll", "Upload all");
    fullUploadButton.onClick = [this]
    {
        askThenUpload();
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
}

void ZEPHDrumEditor::addTexts()
{
    for (auto* label : {&inputPortLabel, &outputPortLabel, &messageLabel})
        styleLabel(*label);

    // Where an upload stopped, a port held by another program, a preset tried again: quieter lines.
    for (auto* label : {&detailLabel, &heldLabel, &retryLabel, &noMidiLabel})
    {
        label->setJustificationType(juce::Justification::centred);
        label->setFont(juce::Font(13.0f));
        label->setColour(juce::Label::textColourId, lines);
        label->setMinimumHorizontalScale(1.0f);
        // Their whole height for lines: a long story wraps to three of them instead of being cut off.
        label->setBorderSize(juce::BorderSize<int>(0, 4, 0, 4));
    }
    addChildComponent(heldLabel);
    addChildComponent(retryLabel);
    addChildComponent(noMidiLabel);

    // Where an owner looks for the log or the record when something went wrong: at the foot, quieter still.
    filesLabel.setJustificationType(juce::Justification::centred);
    filesLabel.setFont(juce::Font(11.0f));
    filesLabel.setColour(juce::Label::textColourId, lines);
    filesLabel.setMinimumHorizontalScale(0.7f); // a long path narrows before it is cut
    filesLabel.setText(describeFilesFolder(drum.settingsFolder()), juce::dontSendNotification);
    addAndMakeVisible(filesLabel);

    messagePanel.paintFunction = fillWithBackground;
    messagePanel.addAndMakeVisible(messageLabel);
    messagePanel.addChildComponent(detailLabel);
    addAndMakeVisible(messagePanel);
}

void ZEPHDrumEditor::addPortLists()
{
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
}

ZEPHDrumEditor::~ZEPHDrumEditor()
{
    stopTimer();
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel)
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    drum.onDeviceFound = nullptr;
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
    // Down to the foot of its panel, which would clip anything lower; the upload row is just below.
    detailLabel.setBounds(x - 20, 56, a + 40, 44);
    // Where the upload row is once the drum machine is found; while a port is held it cannot be.
    heldLabel.setBounds(x - 20, 102, a + 40, 40);
    retryLabel.setBounds(x - 20, 58, a + 40, 30);
    portsPanel.setBounds(0, 0, w, 100);
    noMidiLabel.setBounds(x - 20, 100, a + 40, 48); // clear of the Close button
    filesLabel.setBounds(0, h - 23, w, 18);         // below it
    inputPortLabel.setBounds(x, 5, a, 20);
    inputPortBox.setBounds(x, 25, a, 25);
    outputPortLabel.setBounds(x, 55, a, 20);
    outputPortBox.setBounds(x, 75, a, 25);
}

void ZEPHDrumEditor::timerCallback()
{
    auto& hubFlags = drum.getPanelFlags();
    if (hubFlags.settingsChanged.exchange(false))
    {
        settingsPage.page.refreshFromProcessor();
        if (!detailLabel.isVisible() && !drum.isUploading())
            showDetail(settingsNotice());
    }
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

juce::String ZEPHDrumEditor::describeFilesFolder(const juce::File& folder)
{
    // The start as a shell or Explorer's address bar writes it: shorter, and what an owner types.
#if JUCE_WINDOWS
    const auto start = juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory);
    const juce::String written = "%APPDATA%";
#else
    const auto start = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    const juce::String written = "~";
#endif
    auto path = folder.getFullPathName();
    if (start.getFullPathName().length() > 1 && folder.isAChildOf(start))
        path = written + juce::File::getSeparatorString() + folder.getRelativePathFrom(start);
    return "Files: " + path;
}

juce::String ZEPHDrumEditor::settingsNotice() const
{
    return drum.settingsFileWasUnreadable() ? juce::String(Platform::LinkSettings::unreadableText) : juce::String();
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
    messageLabel.setText(drum.getFoundText(), juce::dontSendNotification);

    // The last upload stopped part way (this run or an earlier one): say where, and offer to go on.
    const auto file = drum.recordFile();
    const auto record = UploadRecord::load(file);
    if (record.has_value())
        showDetail("Last upload: " + record->describe());
    else
        showDetail(UploadRecord::isUnreadable(file) ? juce::String(UploadRecord::unreadableText) : settingsNotice());
    showUploadButtons(record.has_value() ? record->remainingPresets : juce::Array<int>());
}

} // namespace Quorvel::Products::ZEPH
