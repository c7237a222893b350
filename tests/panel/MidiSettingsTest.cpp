/*
 * Works the MIDI page of SettingsComponent through its lists and buttons and looks for the result
 * in the processor or the simulated device. The first test goes the other way: it sets ports and
 * settings on the processor and has the page refreshed from them. DeviceHarness supplies the
 * processor, the device and a MIDI backend whose ports the test plugs in. List choices are sent
 * synchronously and can be checked at once, whereas device writes and button clicks need
 * pumpUntil.
 */
#include "support/DeviceHarness.h"

#include <panel/SettingsComponent.h>

#include <gtest/gtest.h>

using namespace Kitrestore::Testing;
using Quorvel::ZEPH::SettingsComponent;

TEST(MidiSettings, RefreshShowsPortsChannelsAndMissingPortsInRed)
{
    DeviceHarness harness(false);
    harness.backend.plugInput("ZEPH Drum");
    harness.backend.plugInput("Keys");
    harness.backend.plugOutput("Synth", [](const juce::MidiMessage&) {});
    ASSERT_TRUE(harness.startEngine());
    harness.processor->pollDevice();
    // The index counts from 0 in the order of plugging in, so 1 is "Keys".
    harness.processor->setControllerInputByIndex(1);

    SettingsComponent settings(*harness.processor);
    auto& page = settings.page;
    page.refreshFromProcessor();

    EXPECT_EQ(page.inputPortList.getText(), "ZEPH Drum");
    EXPECT_FALSE(page.inputPortList.isItemEnabled(2)); // "Keys" is the controller
    EXPECT_EQ(page.controllerPortList.getText(), "Keys");
    EXPECT_FALSE(page.controllerPortList.isItemEnabled(2)); // "ZEPH Drum" is the device input
    // The one output plugged in is "Synth", so the configured name matches no item: the list shows
    // it as plain text, which leaves the selected id at 0.
    EXPECT_EQ(page.outputPortList.getText(), "ZEPH Drum");
    EXPECT_EQ(page.outputPortList.getSelectedId(), 0);
    EXPECT_EQ(page.outputPortList.findColour(juce::ComboBox::textColourId).getARGB(), 0x909c1e21u);
    EXPECT_EQ(page.inputChannelList.getText(), "Any");
    EXPECT_EQ(page.outputChannelList.getText(), "10");
    EXPECT_FALSE(page.knobBehaviourList.isVisible());
    EXPECT_FALSE(page.knobBehaviourLabel.isVisible());

    harness.processor->getGlobalSettings().knobBehaviour = 2;
    page.refreshFromProcessor();
    EXPECT_TRUE(page.knobBehaviourList.isVisible());
    EXPECT_EQ(page.knobBehaviourList.getText(), "RELATIVE");
}

TEST(MidiSettings, ChannelChoicesGoToTheProcessor)
{
    DeviceHarness harness(false);
    SettingsComponent settings(*harness.processor);
    auto& page = settings.page;
    // Item ids lie one above the stored channel (1 gives 0, 17 gives 16), because a ComboBox keeps
    // id 0 for "nothing selected".
    page.inputChannelList.setSelectedId(1, juce::sendNotificationSync);
    EXPECT_EQ(harness.processor->midiInputChannel.load(), 0);
    page.inputChannelList.setSelectedId(17, juce::sendNotificationSync);
    EXPECT_EQ(harness.processor->midiInputChannel.load(), 16);
    page.outputChannelList.setSelectedId(1, juce::sendNotificationSync);
    EXPECT_EQ(harness.processor->midiOutputChannel.load(), 0);
    EXPECT_TRUE(harness.processor->getPanelFlags().settingsChanged.load());
}

TEST(MidiSettings, DeviceSettingsAreWrittenToTheDevice)
{
    DeviceHarness harness;
    ASSERT_TRUE(harness.startEngine());
    ASSERT_TRUE(harness.connect(5000));
    // Drops the traffic of connecting, so that sent[0] below is the first message the setting
    // itself caused.
    harness.device->trace().clear();

    SettingsComponent settings(*harness.processor);
    settings.page.sendPcList.setSelectedId(2, juce::sendNotificationSync); // "ON"
    ASSERT_TRUE(pumpUntil([&] { return harness.device->model().globalSetting(0x08) == 1; }, 5000));
    const auto sent = harness.device->trace().messages(zephsim::Direction::toDevice);
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(payloadOf(sent[0]), (zephsim::Bytes{0x11, 0x01, 0x05}));
    // The last two bytes are the setting's index and its new value, the same 0x08 and 1 awaited in
    // the model above. Values lie one below the item id: "ON" has id 2 and is sent as 1.
    EXPECT_EQ(payloadOf(sent[1]), (zephsim::Bytes{0x21, 0x00, 0x08, 0x01}));
    EXPECT_TRUE(harness.processor->getGlobalSettings().sendProgramChange.load());

    settings.page.midiSyncList.setSelectedId(3, juce::sendNotificationSync); // "EXTERNAL"
    EXPECT_TRUE(pumpUntil([&] { return harness.device->model().globalSetting(0x0C) == 2; }, 5000))
        << harness.device->trace().dump();
}

TEST(MidiSettings, TabsAndClose)
{
    DeviceHarness harness(false);
    juce::Component editor;
    editor.setSize(800, 600);
    // Declared after its parent and so destroyed first, which takes it out of the editor while
    // that still exists.
    SettingsComponent settings(*harness.processor);
    editor.addAndMakeVisible(settings);
    EXPECT_EQ(settings.page.getBounds(), juce::Rectangle<int>(1, 37, 758, 419));
    // Both rectangles fit a width of 760: 325 + 110 + 325 centres the button, and 1 + 758 + 1
    // leaves a pixel on either side of the page.
    EXPECT_EQ(settings.closeButton.getBounds(), juce::Rectangle<int>(325, 470, 110, 25));

    settings.infoTab.triggerClick(); // clicks arrive as messages
    ASSERT_TRUE(pumpUntil([&] { return !settings.page.isVisible(); }, 2000));
    EXPECT_FALSE(settings.midiSettingsTab.getToggleState());
    settings.midiSettingsTab.triggerClick();
    EXPECT_TRUE(pumpUntil([&] { return settings.page.isVisible(); }, 2000));

    // Closing may hide the component but not delete it, as it lives on this test's stack.
    settings.closeButton.triggerClick();
    EXPECT_TRUE(pumpUntil([&] { return !settings.isVisible(); }, 2000));
}
