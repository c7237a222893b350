#include "support/UploadRun.h"

#include <panel/ZEPHDrumEditor.h>
#include <presets/KitBackup.h>
#include <presets/ProgramLog.h>
#include <presets/UploadRecord.h>

#include <set>

#include <gtest/gtest.h>

using namespace Kitrestore::Testing;
using Quorvel::Products::ZEPH::UploadResult;
using Quorvel::Products::ZEPH::ZEPHDrumEditor;

namespace
{

/** The panel, which answers its question before an upload with yes unless a test asks otherwise. */
std::unique_ptr<ZEPHDrumEditor> openPanel(DeviceHarness& harness)
{
    // The panel is made through the processor, not directly, so that the processor knows it as its
    // current editor; the layout test checks this with getEditor. The cast gives null if the
    // factory's editor has another type.
    harness.processor->setEditorFactory([](Quorvel::Products::ZEPH::ZEPHDrum& drum)
                                        { return new ZEPHDrumEditor(drum); });
    auto panel =
        std::unique_ptr<ZEPHDrumEditor>(dynamic_cast<ZEPHDrumEditor*>(harness.processor->createEditorIfNeeded()));
    if (panel != nullptr)
        panel->askBeforeReplacing = [](const juce::String&, std::function<void()> replace)
        {
            // Runs the replacement at once, inside the call that asked. A test that wants a "no"
            // swaps in a callback that drops this function.
            replace();
        };
    return panel;
}

/** Saves a snapshot of the panel in the build folder, for a person to look at. */
void snapshot(juce::Component& panel, const juce::String& name)
{
    const auto folder = juce::File(juce::SystemStats::getEnvironmentVariable("KITRESTORE_TEST_ROOT", "/tmp"))
                            .getChildFile("panel-snapshots");
    folder.createDirectory();
    // Drawn at twice the size, so the panel of 400 by 200 gives an image of 800 by 400.
    const auto image = panel.createComponentSnapshot(panel.getLocalBounds(), true, 2.0f);
    juce::FileOutputStream out(folder.getChildFile(name + ".png"));
    if (out.openedOk())
    {
        // JUCE opens an existing file for appending. Without going back to the start and
        // truncating, a second run would add its image after the old one.
        out.setPosition(0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream(image, out);
    }
}

/** The record an upload of all 100 presets leaves when it ends with result. */
Quorvel::Products::ZEPH::UploadRecord recordAfter(const UploadResult& result)
{
    Quorvel::Products::ZEPH::UploadRecord record;
    // The empty first list stands for all presets; a resume passes the numbers it is to store,
    // such as {41, 42}.
    record.begin({}, {}, {});
    record.end(result);
    return record;
}

} // namespace

TEST(InstallerPanel, LayoutAtTheDesignSize)
{
    // The tests that pass false plug in their own ports or none, and do not call connect. Here the
    // engine is not started either, so the panel stays in its searching state.
    DeviceHarness harness(false);
    auto panel = openPanel(harness);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getWidth(), 400);
    EXPECT_EQ(panel->getHeight(), 200);
    EXPECT_EQ(panel->quitButton.getBounds(), juce::Rectangle<int>(39, 150, 320, 25));
    EXPECT_EQ(panel->uploadButton.getBounds(), juce::Rectangle<int>(39, 112, 320, 25));
    EXPECT_EQ(panel->progressFrame.getBounds(), juce::Rectangle<int>(44, 20, 310, 35));
    EXPECT_EQ(panel->inputPortBox.getBounds(), juce::Rectangle<int>(39, 25, 320, 25));
    EXPECT_EQ(panel->getStatusText(), "Looking for ZEPH Drum...");
    EXPECT_TRUE(panel->quitButton.isVisible());
    EXPECT_FALSE(panel->uploadButton.isVisible());
    EXPECT_EQ(harness.processor->getEditor(), panel.get());
    snapshot(*panel, "1-searching");
}

TEST(InstallerPanel, PortListsAppearAfterThe211thTickWithTheMissingPortInRed)
{
    // Only the input has the name the program looks for. The output is called "Synth", so polling
    // opens the input and leaves the output missing, which gives one box of each colour below.
    DeviceHarness harness(false);
    harness.backend.plugInput("ZEPH Drum");
    harness.backend.plugOutput("Synth", [](const juce::MidiMessage&) {});
    ASSERT_TRUE(harness.startEngine());
    harness.processor->pollDevice();
    ASSERT_TRUE(harness.processor->isInputOpen());

    auto panel = openPanel(harness);
    // Ticks are called by hand, so the delay is counted exactly and no real time passes: 210 calls
    // leave the lists hidden and the next one shows them.
    for (int tick = 1; tick <= 210; ++tick)
        panel->panelTick();
    EXPECT_FALSE(panel->portsPanel.isVisible());
    panel->panelTick();
    EXPECT_TRUE(panel->portsPanel.isVisible());

    EXPECT_EQ(panel->inputPortBox.getText(), "ZEPH Drum");
    EXPECT_EQ(panel->inputPortBox.findColour(juce::ComboBox::textColourId).getARGB(), 0xff7b7e7eu);
    EXPECT_EQ(panel->outputPortBox.getText(), "ZEPH Drum");
    // An id of 0 means that no item is selected. The box still displays the name being looked for,
    // although the list holds only "Synth".
    EXPECT_EQ(panel->outputPortBox.getSelectedId(), 0);
    EXPECT_EQ(panel->outputPortBox.findColour(juce::ComboBox::textColourId).getARGB(), 0x909c1e21u);
    snapshot(*panel, "2-choosing-ports");

    // Picking a port opens it at once.
    panel->outputPortBox.setSelectedItemIndex(0, juce::sendNotificationSync);
    // The synchronous notification ran the box's handler before returning, so the result can be
    // checked without pumping.
    EXPECT_TRUE(harness.processor->isOutputOpen());
    EXPECT_EQ(harness.processor->midiOutputDeviceName, "Synth");
}

TEST(InstallerPanel, APickedPortIsOpenedByItsNameEvenAfterTheListChanged)
{
    DeviceHarness harness(false);
    harness.backend.plugOutput("Synth", [](const juce::MidiMessage&) {});
    harness.backend.plugOutput("Drum Out", [](const juce::MidiMessage&) {});
    ASSERT_TRUE(harness.startEngine());

    auto panel = openPanel(harness);
    // Counting from 0 up to and including the delay gives one tick more than the delay, which is
    // the tick that shows the lists.
    for (int tick = 0; tick <= ZEPHDrumEditor::portsPanelDelayTicks; ++tick)
        panel->panelTick();
    ASSERT_TRUE(panel->portsPanel.isVisible());

    // The list was filled with Synth, Drum Out; then Synth is unplugged, so the system's list is Drum Out alone.
    harness.backend.unplugOutput("Synth");
    // Index 1 is "Drum Out" in the box, but the system's list now has just index 0. Opening by
    // position would miss the port, so the name has to decide.
    panel->outputPortBox.setSelectedItemIndex(1, juce::sendNotificationSync); // "Drum Out"
    pumpUntil([&] { return harness.processor->isOutputOpen(); }, 5000);
    EXPECT_TRUE(harness.processor->isOutputOpen());
    EXPECT_EQ(harness.processor->midiOutputDeviceName, "Drum Out");

    // A port that has gone since the list was filled opens nothing.
    harness.processor->closeOutputPort();
    panel->outputPortBox.setSelectedItemIndex(0, juce::sendNotificationSync); // "Synth", gone
    // The condition is never true, so this waits the full 100 ms and gives a wrongly opened port
    // time to show up.
    pumpUntil([] { return false; }, 100);
    EXPECT_FALSE(harness.processor->isOutputOpen());
}

TEST(InstallerPanel, AnsweringDeviceNeverShowsThePortLists)
{
    DeviceHarness harness;
    ASSERT_TRUE(harness.startEngine());
    // The panel opens before the device connects, so the found text has to arrive as a change and
    // not as the starting state.
    auto panel = openPanel(harness);
    ASSERT_TRUE(harness.connect(5000));
    EXPECT_EQ(panel->getStatusText(), "ZEPH Drum found");
    EXPECT_TRUE(panel->uploadButton.isVisible());
    // 300 ticks go well past the 211 after which a missing port would bring up the lists.
    for (int tick = 0; tick < 300; ++tick)
        panel->panelTick();
    EXPECT_FALSE(panel->portsPanel.isVisible());
    snapshot(*panel, "3-found");
}

TEST(InstallerPanel, ATrialSaysItsDeviceIsSimulated)
{
    DeviceHarness harness;
    harness.processor->setFoundText("Simulated ZEPH Drum found");
    ASSERT_TRUE(harness.startEngine());
    auto panel = openPanel(harness);
    ASSERT_TRUE(harness.connect(5000));
    EXPECT_EQ(panel->getStatusText(), "Simulated ZEPH Drum found");
}

TEST(InstallerPanel, ProgressFillAndResultTexts)
{
    DeviceHarness harness(false);
    auto panel = openPanel(harness);
    // The panel's display methods are called directly, so neither an engine nor a device is needed
    // to see each state.
    panel->showUploadProgress(0.5f);
    EXPECT_TRUE(panel->progressFrame.isVisible());
    EXPECT_FALSE(panel->messagePanel.isVisible());
    // The frame is 310 by 35 at (44, 20). An inset of 2 on each side leaves 306 by 31 at (46, 22),
    // and half of 306 is 153.
    EXPECT_EQ(panel->progressFill.getBounds(), juce::Rectangle<int>(46, 22, 153, 31));
    snapshot(*panel, "4-uploading-50");

    UploadResult success;
    success.ending = Quorvel::Products::ZEPH::UploadResult::Ending::succeeded;
    panel->showUploadResult(success, recordAfter(success));
    EXPECT_EQ(panel->getStatusText(), "Upload process finished successfully.");
    EXPECT_TRUE(panel->getDetailText().isEmpty());
    EXPECT_FALSE(panel->progressFrame.isVisible());
    EXPECT_FALSE(panel->uploadButton.isVisible());
    snapshot(*panel, "5-success");

    // A failure keeps its text, says below it where the upload stopped and what is stored, and brings the button
    // back as the way on.
    auto failure = UploadResult::failure(41, UploadResult::Exchange::patternBlock, 5);
    // The failure itself names just preset 41 and block 5. The stored numbers are added here, and
    // the record works out from them that 41 to 100, 60 presets, remain.
    for (int n = 1; n <= 40; ++n)
        failure.storedPresets.add(n);
    panel->showUploadResult(failure, recordAfter(failure));
    EXPECT_EQ(panel->getStatusText(), "Upload process failed.\nCheck connection with ZEPH Drum and try again.");
    EXPECT_EQ(panel->getDetailText(), "Stopped at preset 41: the ZEPH Drum did not confirm pattern block 5. "
                                      "Presets 1 to 40 are stored; 41 to 100 remain.");
    EXPECT_TRUE(panel->uploadButton.isVisible());
    EXPECT_EQ(Quorvel::Brisk::borderedButtonText(panel->uploadButton), "Resume from preset 41");
    EXPECT_TRUE(panel->fullUploadButton.isVisible());
    EXPECT_EQ(panel->getResumePresets().getFirst(), 41);
    EXPECT_EQ(panel->getResumePresets().size(), 60);
    // Both buttons share the row of the one upload button, and stay inside it.
    EXPECT_EQ(panel->uploadButton.getY(), 112);
    // 359 is the right edge of the single upload button: 39 + 320.
    EXPECT_EQ(panel->fullUploadButton.getRight(), 359);
    EXPECT_LT(panel->uploadButton.getRight(), panel->fullUploadButton.getX());
    snapshot(*panel, "6-failure");

    // The settings overlay is built but hidden; shown here only to look at it.
    panel->settingsPage.setVisible(true);
    snapshot(panel->settingsPage, "7-midi-settings");
}

TEST(InstallerPanel, UploadButtonRunsTheWholeUpload)
{
    DeviceHarness harness;
    ASSERT_TRUE(harness.startEngine());
    auto panel = openPanel(harness);
    ASSERT_TRUE(harness.connect(5000));
    // triggerClick posts the click, so nothing happens until the loop is pumped.
    panel->uploadButton.triggerClick();
    // Success and failure texts both begin this way, so a failed upload ends the wait at once and
    // the next check shows its text, instead of two minutes passing first.
    ASSERT_TRUE(pumpUntil([&] { return panel->getStatusText().startsWith("Upload process"); }, 120000));
    EXPECT_EQ(panel->getStatusText(), "Upload process finished successfully.");
    EXPECT_FALSE(panel->uploadButton.isVisible());
}

TEST(InstallerPanel, ThePresetUnderWayIsShownUnderTheBar)
{
    DeviceHarness harness;
    ASSERT_TRUE(harness.startEngine());
    auto panel = openPanel(harness);
    ASSERT_TRUE(harness.connect(5000));
    // Every text the line is given, as it is given: two posted in one turn of the message loop are both seen.
    struct Shown final : public juce::Label::Listener
    {
        void labelTextChanged(juce::Label* label) override { texts.addIfNotAlreadyThere(label->getText()); }
        juce::StringArray texts;
    } told;
    panel->retryLabel.addListener(&told);
    // The preset by its own number, as the owner knows it, not by its place in the upload (a resume from 41 stores
    // preset 41 first, not "preset 1").
    panel->startUpload({41, 42, 43});
    EXPECT_EQ(panel->getRetryText(), "Preset 41 of 100");
    ASSERT_TRUE(pumpUntil([&] { return panel->getStatusText() == UploadResult::successText; }, 60000));
    panel->retryLabel.removeListener(&told);
    const auto& shown = told.texts;
    EXPECT_TRUE(shown.contains("Preset 43 of 100")) << shown.joinIntoString(" | ");
    EXPECT_FALSE(shown.contains("Preset 1 of 3") || shown.contains("Preset 44 of 100")) << shown.joinIntoString(" | ");
}

TEST(InstallerPanel, UploadAsksFirstAndANoWritesNothing)
{
    DeviceHarness harness;
    ASSERT_TRUE(harness.startEngine());
    auto panel = openPanel(harness);
    ASSERT_TRUE(harness.connect(5000));
    harness.device->waitUntilIdle();
    harness.device->trace().clear();
    harness.device->setLatencyMs(5); // the kits take half a second to read: long enough to see it done
    const auto keptBefore = Quorvel::Products::ZEPH::KitBackup::files(harness.processor->settingsFolder()).size();
    juce::StringArray asked;
    panel->askBeforeReplacing = [&](const juce::String& question, std::function<void()>)
    {
        asked.add(question);
    };
    panel->uploadButton.triggerClick();
    // The kits are read first, with the bar going round.
    EXPECT_TRUE(pumpUntil([&] { return panel->getRetryText() == "Reading kits" || !asked.isEmpty(); }, 5000));
    EXPECT_TRUE(asked.isEmpty() && !panel->uploadButton.isVisible()) << "the buttons go while the kits are read";
    ASSERT_TRUE(pumpUntil([&] { return asked.size() == 1; }, 20000));
    pumpUntil([] { return false; }, 300);
    ASSERT_EQ(asked.size(), 1);
    const auto folder = harness.processor->settingsFolder().getFullPathName();
    EXPECT_EQ(asked[0], "This replaces kits and patterns 1 to 100 on the ZEPH Drum. Their kits are kept first, in " +
                            folder +
                            ", from where kitrestore-cli --restore-kits puts them back. Their patterns cannot be read "
                            "from the drum machine, and are lost.");
    EXPECT_FALSE(harness.processor->isUploading());
    EXPECT_TRUE(harness.sentToDevice(0x28).empty());
    EXPECT_TRUE(panel->uploadButton.isVisible());
    EXPECT_EQ(Quorvel::Products::ZEPH::KitBackup::files(harness.processor->settingsFolder()).size(), keptBefore)
        << "the kits are kept only once the owner says yes";
}

TEST(InstallerPanel, AYesKeepsTheKitsReadBeforeTheFirstWrite)
{
    DeviceHarness harness;
    ASSERT_TRUE(harness.startEngine());
    auto panel = openPanel(harness);
    ASSERT_TRUE(harness.connect(5000));
    harness.device->waitUntilIdle();
    const auto owners = harness.device->model().kitSlot(37);
    panel->askThenUpload({37});
    ASSERT_TRUE(pumpUntil([&] { return panel->getStatusText() == UploadResult::successText; }, 20000));
    EXPECT_EQ(panel->getDetailText(), "1 kit read back from the ZEPH Drum matches.");
    const auto kept = Quorvel::Products::ZEPH::KitBackup::ownersLatest(harness.processor->settingsFolder());
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->kits.recordFor(37), zephsim::toMemoryBlock(owners));
    EXPECT_TRUE(slotHoldsFactoryPreset(harness.device->model(), 37));
}

// A drum machine that does not show its kits: the question says they cannot be kept, and a yes writes anyway.
TEST(InstallerPanel, KitsThatCannotBeReadAreSaidInTheQuestion)
{
    DeviceHarness harness;
    ASSERT_TRUE(harness.startEngine());
    auto panel = openPanel(harness);
    ASSERT_TRUE(harness.connect(5000));
    harness.device->waitUntilIdle();
    zephsim::Faults faults;
    faults.selectionIgnored = true;
    harness.device->model().setFaults(faults);
    const auto keptBefore = Quorvel::Products::ZEPH::KitBackup::files(harness.processor->settingsFolder()).size();
    juce::String asked;
    panel->askBeforeReplacing = [&](const juce::String& question, std::function<void()> replace)
    {
        asked = question;
        replace();
    };
    panel->askThenUpload({4, 5});
    ASSERT_TRUE(pumpUntil([&] { return panel->getStatusText() == UploadResult::successText; }, 20000));
    EXPECT_EQ(asked, "This replaces kits and patterns 4 to 5 on the ZEPH Drum. What those slots hold now is lost. The "
                     "ZEPH Drum did not show its kits when asked, so they cannot be kept.");
    EXPECT_EQ(Quorvel::Products::ZEPH::KitBackup::files(harness.processor->settingsFolder()).size(), keptBefore);
}

TEST(InstallerPanel, AResumeOnOtherPortsSaysSoInItsQuestion)
{
    DeviceHarness harness;
    Quorvel::Products::ZEPH::UploadRecord record;
    record.begin({41, 42}, "Drum A", "Drum A");
    ASSERT_TRUE(record.save(harness.processor->settingsFolder().getChildFile(record.fileName)));
    ASSERT_TRUE(harness.startEngine());
    auto panel = openPanel(harness);
    ASSERT_TRUE(harness.connect(5000));
    ASSERT_EQ(panel->getResumePresets(), (juce::Array<int>{41, 42}));
    juce::String asked;
    panel->askBeforeReplacing = [&](const juce::String& question, std::function<void()>)
    {
        asked = question;
    };
    panel->uploadButton.triggerClick();
    pumpUntil([&] { return asked.isNotEmpty(); }, 5000);
    EXPECT_TRUE(asked.startsWith("The last upload ran on \"Drum A\" and \"Drum A\"; this ZEPH Drum is on \"ZEPH "
                                 "Drum\" and \"ZEPH Drum\", and may be another one. This replaces kits and patterns 41 "
                                 "to 42 on the ZEPH Drum. Their kits are kept first"))
        << asked;
    EXPECT_FALSE(harness.processor->isUploading());
}

TEST(InstallerPanel, ResumeStoresOnlyThePresetsTheFailedUploadLeft)
{
    DeviceHarness harness;
    ASSERT_TRUE(harness.startEngine());
    auto panel = openPanel(harness);
    ASSERT_TRUE(harness.connect(5000));
    zephsim::Faults faults;
    faults.refusedPatternBlock = {98, 4}; // refused every time, through both retries
    harness.device->model().setFaults(faults);
    // From a fresh start: a record an earlier test of this process left would turn the button into its resume.
    ASSERT_TRUE(harness.processor->recordFile().deleteFile());
    panel->showDeviceFound();

    // The window tries a failed preset again by itself, and says so while the progress bar holds.
    panel->uploadButton.triggerClick();
    bool retryShown = false;
    ASSERT_TRUE(pumpUntil(
        [&]
        {
            retryShown =
                retryShown ||
                (panel->getRetryText() == juce::String(juce::CharPointer_UTF8("Trying preset 98 again\xe2\x80\xa6")) &&
                 panel->progressFrame.isVisible());
            return panel->getStatusText().startsWith("Upload process");
        },
        120000));
    EXPECT_TRUE(retryShown);
    EXPECT_TRUE(panel->getRetryText().isEmpty());
    ASSERT_EQ(panel->getStatusText(), Quorvel::Products::ZEPH::UploadResult::failureText);
    EXPECT_TRUE(panel->getDetailText().startsWith("Stopped at preset 98: the ZEPH Drum refused pattern block"))
        << panel->getDetailText();
    EXPECT_TRUE(panel->getDetailText().endsWith("Presets 1 to 97 are stored; 98 to 100 remain."))
        << panel->getDetailText();
    ASSERT_EQ(Quorvel::Brisk::borderedButtonText(panel->uploadButton), "Resume from preset 98");

    harness.device->waitUntilIdle();
    harness.device->model().setFaults({});
    harness.device->trace().clear();
    panel->uploadButton.triggerClick();
    ASSERT_TRUE(pumpUntil([&] { return panel->getStatusText() == "Upload process finished successfully."; }, 60000));
    EXPECT_FALSE(panel->uploadButton.isVisible());
    // The kits it wrote are read back from the device, and the line under the success says so.
    EXPECT_EQ(panel->getDetailText(), "3 kits read back from the ZEPH Drum match.");
    for (int n = 1; n <= 100; ++n)
        EXPECT_TRUE(slotHoldsFactoryPreset(harness.device->model(), n)) << n;
    std::set<int> slotsWritten;
    for (const auto& write : harness.sentToDevice(0x28))
        slotsWritten.insert(write[8]);
    EXPECT_EQ(slotsWritten, (std::set<int>{98, 99, 100}));
}

TEST(InstallerPanel, AfterARestartTheFoundStateOffersToResumeOrUploadAll)
{
    // The record an earlier run left: it stopped at preset 41 with 1 to 40 stored.
    auto failure = UploadResult::failure(41, UploadResult::Exchange::kitWrite);
    for (int n = 1; n <= 40; ++n)
        failure.storedPresets.add(n);
    // The folder is asked for statically because the record has to be on disk before the harness
    // and its processor exist.
    const auto folder = Quorvel::Products::ZEPH::ZEPHDrum::defaultSettingsFolder();
    ASSERT_TRUE(recordAfter(failure).save(folder.getChildFile(Quorvel::Products::ZEPH::UploadRecord::fileName)));

    DeviceHarness harness;
    ASSERT_TRUE(harness.startEngine());
    auto panel = openPanel(harness);
    ASSERT_TRUE(harness.connect(5000));
    EXPECT_EQ(panel->getStatusText(), "ZEPH Drum found");
    // The prefix "Last upload: " sets this apart from a failure just seen. A kit write has no
    // block, so the sentence gives no number after it.
    EXPECT_EQ(panel->getDetailText(), "Last upload: Stopped at preset 41: the ZEPH Drum did not confirm the kit write. "
                                      "Presets 1 to 40 are stored; 41 to 100 remain.");
    EXPECT_EQ(Quorvel::Brisk::borderedButtonText(panel->uploadButton), "Resume from preset 41");
    EXPECT_TRUE(panel->fullUploadButton.isVisible());
    snapshot(*panel, "3-found-resume");

    // A plain full upload stays possible; once it has stored everything, nothing is left to resume.
    panel->fullUploadButton.triggerClick();
    ASSERT_TRUE(pumpUntil([&] { return panel->getStatusText() == "Upload process finished successfully."; }, 120000));
    // A complete upload removes the record file, so a later start has nothing to offer for
    // resuming.
    EXPECT_FALSE(folder.getChildFile(Quorvel::Products::ZEPH::UploadRecord::fileName).exists());
}

TEST(InstallerPanel, ResultPostedAfterThePanelIsGoneDoesNothing)
{
    DeviceHarness harness;
    ASSERT_TRUE(harness.startEngine());
    auto panel = openPanel(harness);
    ASSERT_TRUE(harness.connect(5000));
    panel->startUpload();
    // Waits for the progress bar, so that the upload is truly running and posting calls when the
    // panel goes.
    ASSERT_TRUE(pumpUntil([&] { return panel->progressFrame.isVisible(); }, 10000));
    // JUCE requires the processor to be told before an editor is destroyed; otherwise it would
    // keep a pointer to the deleted panel.
    harness.processor->editorBeingDeleted(panel.get());
    panel.reset();

    // Progress and the result keep arriving as posted calls; none may reach the deleted panel.
    ASSERT_TRUE(pumpUntil([&] { return !harness.processor->isUploading(); }, 120000));
    // The last result may still be queued when isUploading turns false, so the loop runs a little
    // longer to deliver it.
    pumpFor(50);
}

// The port lists help only where ports can be listed and are missing: with no MIDI system the window says why
// instead, and a port another program holds has its own text while the lists wait until it is free.
TEST(InstallerPanel, NoPortListsWhereTheyWouldMislead)
{
    {
        SCOPED_TRACE("no MIDI system");
        DeviceHarness harness(false);
        // The reason given here must reach the window word for word.
        harness.backend.setUnavailableReason("This system offers no MIDI ports: a reason.");
        ASSERT_TRUE(harness.startEngine());
        auto panel = openPanel(harness);
        for (int tick = 0; tick <= ZEPHDrumEditor::portsPanelDelayTicks; ++tick)
            panel->panelTick();
        EXPECT_FALSE(panel->portsPanel.isVisible());
        EXPECT_TRUE(panel->noMidiLabel.isVisible());
        EXPECT_EQ(panel->noMidiLabel.getText(), "This system offers no MIDI ports: a reason.");
        snapshot(*panel, "no-midi-system");
    }
    {
        SCOPED_TRACE("a port held by another program");
        DeviceHarness harness(false);
        harness.backend.plugInput("ZEPH Drum");
        harness.backend.plugOutput("ZEPH Drum", [](const juce::MidiMessage&) {});
        harness.backend.setHeldElsewhere("ZEPH Drum", true);
        ASSERT_TRUE(harness.startEngine());
        harness.processor->pollDevice();
        ASSERT_TRUE(pumpUntil([&] { return harness.processor->isDevicePortHeld(); }, 5000));
        auto panel = openPanel(harness);
        // Ten ticks beyond the delay show that the held port keeps the lists hidden, not a count
        // that is still too low.
        for (int tick = 0; tick <= ZEPHDrumEditor::portsPanelDelayTicks + 10; ++tick)
            panel->panelTick();
        EXPECT_FALSE(panel->portsPanel.isVisible());
        EXPECT_FALSE(panel->noMidiLabel.isVisible());

        // Free, and still no drum machine answering: now the lists are what helps.
        harness.backend.setHeldElsewhere("ZEPH Drum", false);
        // Whether the port is still held is found out by polling, so the condition polls on each
        // pass.
        ASSERT_TRUE(pumpUntil(
            [&]
            {
                harness.processor->pollDevice();
                return !harness.processor->isDevicePortHeld();
            },
            15000));
        // One tick is enough: the delay already ran out while the port was held and does not start
        // again.
        panel->panelTick();
        EXPECT_TRUE(panel->portsPanel.isVisible());
    }
}

namespace
{
/** Whether the label shows all of its text: wrapped to its width, its lines fit in its height and stay clear of the
    buttons below. */
bool showsWhole(const juce::Label& label, int clearOfY)
{
    // The label's border is taken off first, since text has just the space inside it.
    const auto area = label.getBorderSize().subtractedFrom(label.getLocalBounds()).toFloat();
    juce::AttributedString text(label.getText());
    text.setFont(label.getFont());
    text.setJustification(label.getJustificationType());
    juce::TextLayout layout;
    layout.createLayout(text, area.getWidth());
    const auto* parent = label.getParentComponent();
    // A label's bottom is relative to its parent, while clearOfY is measured in the panel. Adding
    // the parent's top converts it: a bottom of 40 in a parent at y = 60 becomes 100. This covers
    // one level of nesting.
    const auto bottom = parent != nullptr ? label.getBottom() + parent->getY() : label.getBottom();
    // A parent clips what it holds: the last line's descenders went missing below a panel shorter than the label.
    const bool insideParent = parent == nullptr || parent->getLocalBounds().contains(label.getBounds());
    return layout.getHeight() <= area.getHeight() && bottom <= clearOfY && insideParent;
}
} // namespace

TEST(InstallerPanel, EveryQuieterLineShowsItsLongestTextWholeAboveTheButtons)
{
    DeviceHarness harness;
    auto panel = openPanel(harness);
    ASSERT_NE(panel, nullptr);

    // A long story a record tells: the longest cause, with a block, and an earlier failure's preset among those
    // that remain.
    Quorvel::Products::ZEPH::UploadRecord record;
    record.begin({}, "ZEPH Drum", "ZEPH Drum");
    for (int n = 1; n <= 40; ++n)
        if (n != 5)
            record.confirm(n);
    auto result = Quorvel::Products::ZEPH::UploadResult::failure(
        41, Quorvel::Products::ZEPH::UploadResult::Exchange::patternBlock, 12);
    result.ending = Quorvel::Products::ZEPH::UploadResult::Ending::silentAfterFailure;
    record.end(result);
    const auto story = "Last upload: " + record.describe();

    const struct
    {
        juce::Label& label;
        juce::String text;
        int clearOfY; // the top of what lies below it
    } cases[] = {
        {panel->detailLabel, story, panel->uploadButton.getY()},
        // The lines under a success: the read-back's, the longest of them last (nothing is below them).
        {panel->detailLabel, "100 kits read back from the ZEPH Drum match.", panel->quitButton.getY()},
        {panel->detailLabel, "The ZEPH Drum did not show its stored kits when asked, so they were not read back.",
         panel->quitButton.getY()},
        {panel->detailLabel,
         []
         {
             using Quorvel::Products::ZEPH::UploadResult;
             return UploadResult::failure(100, UploadResult::Exchange::kitWrite, -1, UploadResult::Ending::kitDiffers)
                 .describeFailure();
         }(),
         panel->quitButton.getY()},
        {panel->heldLabel, panel->heldLabel.getText(), panel->quitButton.getY()},
        // Under the bar while presets are stored, the longest of them.
        {panel->retryLabel, "Preset 100 of 100", panel->quitButton.getY()},
        {panel->noMidiLabel,
         "This system offers no MIDI ports: the ALSA sequencer (/dev/snd/seq) is missing. Loading its kernel module "
         "(sudo modprobe snd-seq) usually fixes that; in a container, give it the host's /dev/snd.",
         panel->quitButton.getY()},
        // The foot, with the trial's folder under a long user name.
        {panel->filesLabel, "Files: ~/.config/Quorvel/ZEPHDrumMendkit Trial", panel->getHeight()},
        {panel->filesLabel, R"(Files: C:\users\a-long-user-name\AppData\Roaming\Quorvel\ZEPHDrumMendkit)",
         panel->getHeight()},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label.getName().toStdString());
        c.label.setText(c.text, juce::dontSendNotification);
        EXPECT_TRUE(showsWhole(c.label, c.clearOfY)) << c.text << " in " << c.label.getBounds().toString();
    }
}

TEST(InstallerPanel, UnreadableSettingsStartWithTheDefaultsAndSaySo)
{
    DeviceHarness harness;
    const auto folder = harness.processor->settingsFolder();
    const auto settings = folder.getChildFile("Settings.xml");
    const auto log = folder.getChildFile(Quorvel::Products::ZEPH::ProgramLog::fileName);
    // An old log could already hold the expected message, so it is removed before the bad file is
    // read.
    log.deleteFile();
    settings.replaceWithText("not a tree");
    // The panel is open before the settings are loaded, so it has to learn of the failure while
    // running.
    auto panel = openPanel(harness);
    ASSERT_NE(panel, nullptr);
    harness.processor->loadSettingsFile();

    ASSERT_TRUE(pumpUntil([&] { return panel->detailLabel.isVisible(); }, 5000));
    EXPECT_EQ(panel->detailLabel.getText(), "Settings.xml could not be read, so the default ports are used.");
    // The failed read leaves the default port name in place instead of an empty one.
    EXPECT_EQ(harness.processor->midiOutputDeviceName, "ZEPH Drum");
    EXPECT_TRUE(log.loadFileAsString().contains(settings.getFullPathName() + " is not a settings file"));

    // Found, with no upload to tell of, the window still says why its ports are the defaults.
    ASSERT_TRUE(harness.startEngine());
    ASSERT_TRUE(harness.connect(5000));
    // The upload button shows that the window has moved on to the found state, where the settings
    // message could have been replaced.
    ASSERT_TRUE(pumpUntil([&] { return panel->uploadButton.isVisible(); }, 10000));
    EXPECT_EQ(panel->detailLabel.getText(), "Settings.xml could not be read, so the default ports are used.");
    // Removed so that a later harness using the same folder does not start from the unreadable
    // file.
    settings.deleteFile();
    log.deleteFile();
}

// Where the record cannot be kept (here a folder in its place), the question says so before the first write, and
// after a failure Resume still goes on, from what the window knows, for as long as it is open.
TEST(InstallerPanel, ARecordThatCannotBeKeptIsSaidFirstAndResumeWorksFromMemory)
{
    DeviceHarness harness;
    ASSERT_TRUE(harness.processor->recordFile().getChildFile("held").create()); // a folder, not empty
    ASSERT_TRUE(harness.startEngine());
    auto panel = openPanel(harness);
    ASSERT_TRUE(harness.connect(5000));
    harness.device->waitUntilIdle();
    zephsim::Faults faults;
    faults.refusedKitSlot = 3; // refused every time, through both retries
    harness.device->model().setFaults(faults);
    juce::String asked;
    panel->askBeforeReplacing = [&](const juce::String& question, std::function<void()> replace)
    {
        asked = question;
        replace();
    };
    panel->askThenUpload({1, 2, 3, 4});
    ASSERT_TRUE(pumpUntil([&] { return panel->getStatusText() == UploadResult::failureText; }, 120000));
    EXPECT_TRUE(asked.contains("No record of this upload can be kept")) << asked;
    EXPECT_TRUE(panel->getDetailText().contains("Stopped at preset 3")) << panel->getDetailText();
    EXPECT_TRUE(panel->getDetailText().contains("could not be saved")) << panel->getDetailText();
    EXPECT_EQ(panel->getResumePresets(), (juce::Array<int>{3, 4}));
    EXPECT_TRUE(panel->uploadButton.isVisible());
    EXPECT_TRUE(harness.processor->recordFile().deleteRecursively());
}

// An owner who wonders where the log or the record went finds it at the window's foot, whatever the window shows.
TEST(InstallerPanel, TheFootTellsWhereTheProgramKeepsItsFiles)
{
    using Quorvel::Products::ZEPH::ZEPHDrumEditor;
    const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    EXPECT_EQ(ZEPHDrumEditor::describeFilesFolder(home.getChildFile(".config/Quorvel/ZEPHDrumMendkit")),
              "Files: ~/.config/Quorvel/ZEPHDrumMendkit");
    EXPECT_EQ(ZEPHDrumEditor::describeFilesFolder(juce::File("/var/lib/kitrestore")), "Files: /var/lib/kitrestore");
    EXPECT_EQ(ZEPHDrumEditor::describeFilesFolder(juce::File(home.getFullPathName() + "x/y")),
              "Files: " + home.getFullPathName() + "x/y")
        << "a folder beside home is not in it";

    DeviceHarness harness(false);
    auto panel = openPanel(harness);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->filesLabel.isVisible());
    EXPECT_EQ(panel->filesLabel.getText(), ZEPHDrumEditor::describeFilesFolder(harness.processor->settingsFolder()));
    EXPECT_GE(panel->filesLabel.getY(), panel->quitButton.getBottom());
}
