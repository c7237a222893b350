// The panel during an upload: starting it, the progress and retries it shows, and the result.

#include "ZEPHDrumEditor.h"

#include <devicelink/ZEPHDrum.h>
#include <presets/FactoryCatalogue.h>
#include <presets/UploadPlan.h>
#include <presets/UploadRecord.h>

namespace Quorvel::Products::ZEPH
{

void ZEPHDrumEditor::askThenUpload(juce::Array<int> presets)
{
    auto question = FactoryCatalogue::replaceWarning(presets);
    // A resume on other ports than its record's may be on another drum machine, whose slots the record knows nothing
    // of: said first.
    if (!presets.isEmpty())
        if (const auto record = UploadRecord::load(drum.recordFile());
            record.has_value() && record->inputPort.isNotEmpty() &&
            !record->inputPort.equalsIgnoreCase(drum.midiInputDeviceName))
            question = "The last upload ran on \"" + record->inputPort + "\"; this ZEPH Drum is on \"" +
                       drum.midiInputDeviceName + "\", and may be another one. " + question;

    juce::Component::SafePointer<ZEPHDrumEditor> panel(this);
    auto replace = [panel, presets]
    {
        if (auto* p = panel.getComponent())
            p->startUpload(presets);
    };
    if (askBeforeReplacing)
    {
        askBeforeReplacing(question, std::move(replace));
        return;
    }
    juce::AlertWindow::showOkCancelBox(juce::MessageBoxIconType::WarningIcon, "Upload Presets", question, "Replace",
                                       "Cancel", this,
                                       juce::ModalCallbackFunction::create(
                                           [replace](int answer)
                                           {
                                               if (answer == 1)
                                                   replace();
                                           }));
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
        [panel, &owner = drum](const UploadResult& result)
        {
            juce::MessageManager::callAsync(
                [panel, result, record = owner.getEndedRecord()]
                {
                    if (auto* p = panel.getComponent())
                        p->showUploadResult(result, record);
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

void ZEPHDrumEditor::showUploadResult(const UploadResult& result, const UploadRecord& record)
{
    uploadButton.setVisible(false);
    fullUploadButton.setVisible(false);
    progressFill.setVisible(false);
    progressFrame.setVisible(false);
    retryLabel.setVisible(false);
    messageLabel.setText(result.succeeded() ? UploadResult::successText : UploadResult::failureText,
                         juce::dontSendNotification);
    messagePanel.setVisible(true);

    if (result.succeeded())
    {
        showDetail({});
        return;
    }

    // The failure text stays as it is; below it, the record's whole story (where it stopped and why, what is
    // stored and what remains) and the way back. A record that could not be written offers no resume.
    if (record.isEmpty() || result.recordNotSaved)
    {
        showDetail(result.describeFailure() + " Where it stopped could not be saved.");
        showUploadButtons({});
        return;
    }
    showDetail(record.describe());
    showUploadButtons(record.remainingPresets);
}

} // namespace Quorvel::Products::ZEPH
