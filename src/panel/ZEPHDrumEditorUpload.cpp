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
    // One upload at a time, whichever program starts it: nothing is read or written while another holds the device.
    if (!drum.claimUploads())
    {
        showDetail(drum.describeUploadsHeld());
        return;
    }
    // The kits about to be replaced are read first, so that the question can say whether they are kept.
    juce::Component::SafePointer<ZEPHDrumEditor> panel(this);
    const bool reading = drum.readKitsToKeep(
        presets,
        [panel, presets](const KitsToKeep& kits)
        {
            juce::MessageManager::callAsync(
                [panel, presets, kits]
                {
                    if (auto* p = panel.getComponent())
                        p->askAfterReading(presets, kits);
                });
        },
        [panel](int read, int of)
        {
            juce::MessageManager::callAsync(
                [panel, read, of]
                {
                    if (auto* p = panel.getComponent(); p != nullptr && p->progressFrame.isVisible())
                        p->showUploadProgress(of > 0 ? static_cast<float>(read) / static_cast<float>(of) : 1.0f);
                });
        });
    if (!reading)
    {
        askAfterReading(std::move(presets), {});
        return;
    }
    uploadButton.setVisible(false);
    fullUploadButton.setVisible(false);
    retryLabel.setText("Reading kits", juce::dontSendNotification);
    retryLabel.setVisible(true);
    showUploadProgress(0.0f);
}

void ZEPHDrumEditor::askAfterReading(juce::Array<int> presets, KitsToKeep kits)
{
    // Back as it was while the question is put: a no leaves the panel where it stood.
    progressFill.setVisible(false);
    progressFrame.setVisible(false);
    retryLabel.setVisible(false);
    messagePanel.setVisible(true);
    showUploadButtons(resumePresets);

    kits.checkFolder(drum.settingsFolder());
    auto question = kits.uploadQuestion(presets, drum.settingsFolder());
    // A resume on other ports than its record's may be on another drum machine, whose slots the record knows nothing
    // of: said first.
    if (!presets.isEmpty())
        if (const auto record = UploadRecord::load(drum.recordFile());
            record.has_value() && record->ranOnOtherPorts(drum.midiInputDeviceName, drum.midiOutputDeviceName))
            question = record->describeOtherPorts(drum.midiInputDeviceName, drum.midiOutputDeviceName) + " " + question;
    // What stands in the way of the record is said before the first write.
    if (const auto problem = UploadRecord::keepingProblem(drum.recordFile()); problem.isNotEmpty())
        question << " "
                 << (UploadRecord::canBeKept(drum.recordFile())
                         ? problem
                         : problem + ", so should it fail, Resume goes on only while this window stays open.");

    juce::Component::SafePointer<ZEPHDrumEditor> panel(this);
    auto replace = [panel, presets, kits]
    {
        auto* p = panel.getComponent();
        if (p == nullptr)
            return;
        // Kits that were read and cannot be written are not replaced: the owner was told they would be kept.
        if (kits.reading == KitsToKeep::Reading::read && !p->drum.keepKits(kits).has_value())
        {
            p->showDetail("The kits could not be kept in " + p->drum.settingsFolder().getFullPathName() +
                          ", so nothing was written.");
            p->drum.releaseUploads();
            return;
        }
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
                                           [replace, panel](int answer)
                                           {
                                               if (answer == 1)
                                                   replace();
                                               else if (auto* p = panel.getComponent())
                                                   p->drum.releaseUploads();
                                           }));
}

void ZEPHDrumEditor::startUpload(juce::Array<int> presets)
{
    portsPanelPending = false;
    uploadButton.setVisible(false);
    fullUploadButton.setVisible(false);
    showDetail({});
    // The bar moves as each preset is confirmed; it is there from the start, with the preset under way below it.
    const auto chosen = presets.isEmpty() ? FactoryCatalogue::allPresets() : presets;
    showPresetUnderWay(0.0f, chosen);

    // Posted calls carry a safe pointer: a window closed mid-upload leaves them with nothing to touch.
    juce::Component::SafePointer<ZEPHDrumEditor> panel(this);
    const bool started = drum.startUpload(
        [panel, chosen](float fraction)
        {
            juce::MessageManager::callAsync(
                [panel, fraction, chosen]
                {
                    if (auto* p = panel.getComponent())
                        p->showPresetUnderWay(fraction, chosen);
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
        },
        true,
        [panel](int checked, int of)
        {
            // Every kit is stored by the count; the bar goes round once more as they are read back.
            juce::MessageManager::callAsync(
                [panel, checked, of]
                {
                    if (auto* p = panel.getComponent())
                    {
                        p->retryLabel.setText("Checking kits", juce::dontSendNotification);
                        p->retryLabel.setVisible(true);
                        p->showUploadProgress(of > 0 ? static_cast<float>(checked) / static_cast<float>(of) : 1.0f);
                    }
                });
        });
    // Another program's upload took the device between the question and now.
    if (!started)
    {
        showUploadButtons(resumePresets);
        showDetail(drum.describeUploadsHeld());
    }
}

void ZEPHDrumEditor::showPresetUnderWay(float fraction, const juce::Array<int>& chosen)
{
    const int total = chosen.size();
    const int stored = juce::roundToInt(fraction * static_cast<float>(total));
    // The preset by its own number, out of the drum machine's hundred: a resume from 41 stores preset 41 first.
    // Told at once to whoever listens (a test): each preset's line can be replaced within one turn of the loop.
    retryLabel.setText("Preset " + juce::String(chosen[juce::jlimit(0, total - 1, stored)]) + " of " +
                           juce::String(FactoryCatalogue::numPresets),
                       juce::sendNotificationSync);
    retryLabel.setVisible(true);
    showUploadProgress(fraction);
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
        showDetail(result.describeKitCheck());
        return;
    }

    // The failure text stays as it is; below it, the record's whole story (where it stopped and why, what is
    // stored and what remains) and the way back. A record that could not be written is known here all the same,
    // until the window closes.
    if (record.isEmpty())
    {
        showDetail(result.describeFailure() + " Where it stopped could not be saved.");
        showUploadButtons({});
        return;
    }
    if (result.recordNotSaved)
    {
        showDetail(record.describe() + " It could not be saved, so Resume goes on only while this window stays open.");
        showUploadButtons(record.remainingPresets);
        return;
    }
    showDetail(record.describe());
    showUploadButtons(record.remainingPresets);
}

} // namespace Quorvel::Products::ZEPH
