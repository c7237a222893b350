#pragma once

#include "CustomLookAndFeel.h"
#include "SettingsComponent.h"
#include "Timeouts.h"

#include <presets/KitBackup.h>
#include <presets/UploadRecord.h>
#include <presets/UploadResult.h>
#include <protocol/Timeouts.h>
#include <toolkit/LambdaButton.h>
#include <toolkit/LambdaComponent.h>

#include <juce_audio_processors/juce_audio_processors.h>

namespace Quorvel::Products::ZEPH
{

class ZEPHDrum;

/**
    The installer panel: looks for the device, offers the port lists when it does not answer, then the upload
    button, a progress bar and the result text. It reaches the processor only through its flags and calls.
*/
class ZEPHDrumEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    /** Design size of the panel. */
    static constexpr int designWidth = 400, designHeight = 200;
    /** The panel's timer period. */
    static constexpr int framePeriodMs = Quorvel::Products::ZEPH::PanelTimeouts::framePeriodMs;
    /** Ticks of the timer before the port lists appear. */
    static constexpr int portsPanelDelayTicks =
        Quorvel::Products::ZEPH::PanelTimeouts::portsPanelDelayMs / framePeriodMs;
    static_assert(portsPanelDelayTicks * framePeriodMs == Quorvel::Products::ZEPH::PanelTimeouts::portsPanelDelayMs);

    explicit ZEPHDrumEditor(ZEPHDrum& owner);
    ~ZEPHDrumEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    /** Shows "ZEPH Drum found" and the upload button; when the last upload stopped part way, says where and
        offers to resume it beside a full upload (message thread). */
    void showDeviceFound();
    /** Sizes the progress fill (message thread). */
    void showUploadProgress(float fraction);
    /** Shows the result text; after a failure also the record's story of where it stopped, and the way back
        (message thread). record: as the upload's end left it. */
    void showUploadResult(const UploadResult& result, const UploadRecord& record);
    /** Reads the kits of presets (all 100 when empty), then asks before the upload replaces their slots, as the
        upload buttons do; on a yes keeps the kits read and starts the upload. */
    void askThenUpload(juce::Array<int> presets = {});
    /** Starts the upload of presets (all 100 when empty) at once. */
    void startUpload(juce::Array<int> presets = {});
    /** How the question before an upload is put: it calls replace on a yes, and nothing on a no. A warning box
        whose Return replaces and whose Escape cancels, unless tests put their own. */
    std::function<void(const juce::String& question, std::function<void()> replace)> askBeforeReplacing;
    /** The bar at fraction of an upload of the chosen presets, and below it the preset under way by its number:
        "Preset 37 of 100". */
    void showPresetUnderWay(float fraction, const juce::Array<int>& chosen);
    /** A preset failed and is stored again: said on the detail line while the progress bar holds. */
    void showRetry(int preset);
    /** One tick of the panel's timer. */
    void panelTick();

    /** The text the message area shows now. */
    [[nodiscard]] juce::String getStatusText() const { return messageLabel.getText(); }
    /** The quieter line under it: where the last upload stopped; empty when there is none. */
    [[nodiscard]] juce::String getDetailText() const { return detailLabel.getText(); }
    /** The retry line's text, empty while it is hidden. */
    [[nodiscard]] juce::String getRetryText() const
    {
        return retryLabel.isVisible() ? retryLabel.getText() : juce::String();
    }
    /** Where the program keeps its files, as the window's foot says it: "Files: ~/.config/Quorvel/...". */
    [[nodiscard]] static juce::String describeFilesFolder(const juce::File& folder);
    /** The presets the resume button stores; empty when no resume is offered. */
    [[nodiscard]] const juce::Array<int>& getResumePresets() const noexcept { return resumePresets; }

    /** The MIDI settings overlay: built and kept up to date, but this panel offers no button that shows it. */
    Quorvel::ZEPH::SettingsComponent settingsPage;
    Brisk::LambdaButton quitButton{"close"};
    Brisk::LambdaButton uploadButton{"upload"};
    /** Beside the upload button when it offers a resume: all 100 presets again. */
    Brisk::LambdaButton fullUploadButton{"uploadAll"};
    Brisk::LambdaComponent progressFrame, progressFill, messagePanel, portsPanel;
    juce::Label inputPortLabel{"MidiIn", "MIDI Input Port:"};
    juce::Label outputPortLabel{"MidiOut", "MIDI Output Port:"};
    juce::Label messageLabel{"Msg", "Looking for ZEPH Drum..."};
    juce::Label detailLabel{"Detail", {}};
    juce::Label retryLabel{"Retry", {}};
    /** Shown while a port of the drum machine is listed but another program holds it. */
    juce::Label heldLabel{"Held", "ZEPH Drum is in use by another program. Close that program; Kitrestore connects by "
                                  "itself."};
    /** Shown instead of the port lists when the system offers no MIDI ports at all, saying why. */
    juce::Label noMidiLabel{"NoMidi", {}};
    /** At the foot, always: the folder of the log, the upload record, the kept kits and the settings. */
    juce::Label filesLabel{"Files", {}};
    juce::ComboBox inputPortBox, outputPortBox;

private:
    /** The constructor's parts: Close, the upload buttons and the progress bar; the texts; the port lists. */
    void addButtons();
    void addTexts();
    void addPortLists();
    void timerCallback() override;
    /** Shows the upload buttons: one for all presets, or a resume of presets beside a smaller one for all. */
    void showUploadButtons(juce::Array<int> presetsToResume);
    void showDetail(const juce::String& text);
    /** The question before an upload, once the kits it replaces have been read (or could not be). */
    void askAfterReading(juce::Array<int> presets, KitsToKeep kits);
    /** Why the ports are the defaults, when the settings file could not be read; empty otherwise. */
    [[nodiscard]] juce::String settingsNotice() const;

    ZEPHDrum& drum;
    CustomLookAndFeel lookAndFeel;
    juce::Array<int> resumePresets;
    int portsPanelCountdown = portsPanelDelayTicks;
    bool portsPanelPending = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZEPHDrumEditor)
};

} // namespace Quorvel::Products::ZEPH
