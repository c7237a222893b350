/*
 * Builds the rows of labels and lists, copies the processor's state into them and writes the
 * user's choices back. The constructor gives the fixed lists their items; the port lists stay
 * empty until refreshFromProcessor fills them. Refreshing selects silently, while a user's choice
 * arrives in comboBoxChanged, which updates the processor and raises settingsChanged.
 * ZEPHDrumEditor's timer takes that flag and refreshes the page, so the lists come back to what
 * the processor holds.
 */
#include "MidiSettings.h"

#include "PortLists.h"

#include <devicelink/ZEPHAudioProcessor.h>
#include <toolkit/Palette.h>

namespace Quorvel::ZEPH
{
namespace
{
namespace PortLists = Products::ZEPH::PortLists;

// Item ids are the position plus one, because JUCE keeps id 0 for "nothing selected". The channel,
// knob and sync lists rely on this: a stored value v is selected as id v + 1 and read back as id -
// 1, so the order of the strings defines the values.
void fillChoices(juce::ComboBox& box, const juce::StringArray& choices)
{
    for (int i = 0; i < choices.size(); ++i)
        box.addItem(choices[i], i + 1);
}
} // namespace

MidiSettings::MidiSettings(ZEPHAudioProcessor& owner)
    : processor(owner)
{
    const std::pair<juce::Label*, const char*> texts[] = {
        {&interfaceHeading, "MIDI INTERFACE"}, {&routingHeading, "MIDI ROUTING"},
        {&inputLabel, "MIDI INPUT"},           {&outputLabel, "MIDI OUTPUT"},
        {&controllerLabel, "MIDI CONTROLLER"}, {&channelsHeading, "MIDI CHANNELS"},
        {&inputChannelLabel, "INPUT CHANNEL"}, {&outputChannelLabel, "OUTPUT CHANNEL"},
        {&softThruLabel, "MIDI SOFT THRU"},    {&knobBehaviourLabel, "KNOB BEHAVIOR"},
        {&midiSyncLabel, "MIDI SYNC"},         {&sendPcLabel, "SEND PC"},
        {&receivePcLabel, "RECEIVE PC"},       {&midiInterfaceLabel, "MIDI INTERFACE"},
    };
    for (const auto& [label, text] : texts)
    {
        label->setText(text, juce::dontSendNotification);
        label->setFont(juce::Font(14.0f));
        label->setColour(juce::Label::textColourId, Products::ZEPH::Palette::settingsText);
        label->setColour(juce::Label::backgroundColourId, juce::Colours::transparentBlack);
        label->setJustificationType(label == &interfaceHeading || label == &routingHeading || label == &channelsHeading
                                        ? juce::Justification::centred
                                        : juce::Justification::centredLeft);
        addAndMakeVisible(*label);
    }

    // The input list keeps "Any" as id 1, so value 0 stands for any channel and 10 for channel 10.
    // The output list is filled after "Any" is removed and counts from 0: choosing "10" there
    // gives id 10 and stores 9.
    juce::StringArray channels{"Any"};
    for (int i = 1; i <= 16; ++i)
        channels.add(juce::String(i));
    fillChoices(inputChannelList, channels);
    channels.remove(0);
    fillChoices(outputChannelList, channels);
    for (auto* onOff : {&softThruList, &sendPcList, &receivePcList, &midiInterfaceList})
        fillChoices(*onOff, {"OFF", "ON"});
    // The order is the stored value: ABSOLUTE 0, PASS THROUGH 1, RELATIVE 2. Reordering these
    // strings, or the sync ones below, would change what a saved number means.
    fillChoices(knobBehaviourList, {"ABSOLUTE", "PASS THROUGH", "RELATIVE"});
    fillChoices(midiSyncList, {"INTERNAL", "USB", "EXTERNAL"});

    for (auto* list : lists())
    {
        PortLists::style(*list);
        list->addListener(this);
        addAndMakeVisible(*list);
    }
    setSize(pageWidth, pageHeight);
}

MidiSettings::~MidiSettings()
{
    for (auto* list : lists())
        list->removeListener(this);
}

// The one roll of lists that the constructor styles and listens to and the destructor lets go of.
// A list left out here would stay hidden and its choices would go unheard.
juce::Array<juce::ComboBox*> MidiSettings::lists()
{
    return {&inputPortList,     &outputPortList, &controllerPortList, &inputChannelList,
            &outputChannelList, &softThruList,   &knobBehaviourList,  &midiSyncList,
            &sendPcList,        &receivePcList,  &midiInterfaceList};
}

// Positions are fixed pixels for a page of pageWidth by pageHeight and do not follow the actual
// size. Each list starts 1 pixel below its label's top and is 2 pixels shorter, so the two share a
// centre line: label 55 to 85, list 56 to 84, centre 70.
void MidiSettings::resized()
{
    const std::tuple<juce::Label*, int, int, int> labelBounds[] = {
        {&interfaceHeading, 114, 19, 150},    {&routingHeading, 492, 19, 150},      {&inputLabel, 28, 55, 100},
        {&outputLabel, 28, 105, 100},         {&controllerLabel, 28, 155, 153},     {&channelsHeading, 114, 234, 155},
        {&inputChannelLabel, 28, 270, 130},   {&outputChannelLabel, 28, 320, 130},  {&softThruLabel, 406, 55, 130},
        {&knobBehaviourLabel, 406, 105, 130}, {&midiSyncLabel, 406, 155, 130},      {&sendPcLabel, 406, 270, 130},
        {&receivePcLabel, 406, 320, 130},     {&midiInterfaceLabel, 406, 370, 130},
    };
    for (const auto& [label, x, y, w] : labelBounds)
        label->setBounds(x, y, w, 30);

    const std::tuple<juce::ComboBox*, int, int> listBounds[] = {
        {&inputPortList, 198, 56},      {&outputPortList, 198, 106},    {&controllerPortList, 198, 156},
        {&inputChannelList, 198, 271},  {&outputChannelList, 198, 321}, {&softThruList, 576, 56},
        {&knobBehaviourList, 576, 106}, {&midiSyncList, 576, 156},      {&sendPcList, 576, 271},
        {&receivePcList, 576, 321},     {&midiInterfaceList, 576, 371},
    };
    for (const auto& [list, x, y] : listBounds)
        list->setBounds(x, y, 155, 28);
}

// Every selection here is made with dontSendNotification. A notification would run
// comboBoxChanged, which would write the value back and raise settingsChanged, so one refresh
// could set off the next.
void MidiSettings::refreshFromProcessor()
{
    const auto inputs = processor.getMidiInputNames();
    const bool inputOpen = processor.isInputOpen();
    // The input and controller lists offer the same inputs, and each disables the port the other
    // is configured for, so that one port cannot be picked for both.
    PortLists::fill(inputPortList, inputs, inputOpen, processor.midiInputDeviceName,
                    processor.controllerInputDeviceName);
    PortLists::fill(controllerPortList, inputs, inputOpen, processor.controllerInputDeviceName,
                    processor.midiInputDeviceName, {"None"});
    PortLists::fill(outputPortList, processor.getMidiOutputNames(), processor.isOutputOpen(),
                    processor.midiOutputDeviceName);

    const auto& settings = processor.getGlobalSettings();
    inputChannelList.setSelectedId(processor.midiInputChannel.load() + 1, juce::dontSendNotification);
    outputChannelList.setSelectedId(processor.midiOutputChannel.load() + 1, juce::dontSendNotification);
    midiSyncList.setSelectedId(settings.midiSync.load() + 1, juce::dontSendNotification);
    midiInterfaceList.setSelectedId(settings.midiInterface.load() ? 2 : 1, juce::dontSendNotification);
    softThruList.setSelectedId(settings.midiSoftThru.load() ? 2 : 1, juce::dontSendNotification);
    sendPcList.setSelectedId(settings.sendProgramChange.load() ? 2 : 1, juce::dontSendNotification);
    receivePcList.setSelectedId(settings.receiveProgramChange.load() ? 2 : 1, juce::dontSendNotification);

    // A device that never reported its knob behaviour shows no such row.
    const int knob = settings.knobBehaviour.load();
    knobBehaviourList.setVisible(knob != -1);
    knobBehaviourLabel.setVisible(knob != -1);
    // For -1 the id would be 0, which clears a JUCE selection; the hidden list is left as it is
    // instead.
    if (knob != -1)
        knobBehaviourList.setSelectedId(knob + 1, juce::dontSendNotification);
}

void MidiSettings::comboBoxChanged(juce::ComboBox* box)
{
    auto& settings = processor.getGlobalSettings();
    // With nothing selected the index is -1 and the id 0, so no branch below stores a value for
    // such a box.
    const int index = box->getSelectedItemIndex();
    const int id = box->getSelectedId();

    if (box == &inputPortList && index >= 0)
    {
        // The name is captured by value, so the posted call opens the port picked here even if the
        // list is refilled before it runs.
        if (const auto name = PortLists::chosenPort(inputPortList); name.isNotEmpty())
            processor.post([this, name] { processor.openPortNamed(name, true); });
    }
    else if (box == &outputPortList && index >= 0)
    {
        if (const auto name = PortLists::chosenPort(outputPortList); name.isNotEmpty())
            processor.post([this, name] { processor.openPortNamed(name, false); });
    }
    else if (box == &controllerPortList && index >= 0)
    {
        // The 1 skips "None", so choosing that gives an empty name and index -1. Any other name is
        // looked up afresh, because a row is no device index: "None" shifts the rows by one and
        // unnamed ports have none.
        const auto name = PortLists::chosenPort(controllerPortList, 1);
        processor.setControllerInputByIndex(name.isEmpty() ? -1 : processor.findMidiDeviceIndex(name, true));
    }
    else if (box == &inputChannelList && id > 0)
        processor.midiInputChannel = id - 1;
    else if (box == &outputChannelList && id > 0)
        processor.midiOutputChannel = id - 1;
    else if (box == &knobBehaviourList && id > 0)
    {
        // The channels above are just set on the processor; from here on a choice is also handed
        // to saveGlobalSetting.
        settings.knobBehaviour = id - 1;
        processor.saveGlobalSetting(GlobalSetting::knobBehaviour, id - 1, false);
    }
    else if (box == &midiSyncList && id > 0)
    {
        settings.midiSync = id - 1;
        processor.saveGlobalSetting(GlobalSetting::midiSync, id - 1, false);
    }
    else
    {
        // The OFF/ON lists share one path: index 0 is OFF and 1 is ON, matching ids 1 and 2 in
        // refreshFromProcessor. A new switch needs a row here as well as a line there.
        const std::tuple<juce::ComboBox*, std::atomic<bool>*, int> switches[] = {
            {&midiInterfaceList, &settings.midiInterface, GlobalSetting::midiInterface},
            {&softThruList, &settings.midiSoftThru, GlobalSetting::midiSoftThru},
            {&sendPcList, &settings.sendProgramChange, GlobalSetting::sendProgramChange},
            {&receivePcList, &settings.receiveProgramChange, GlobalSetting::receiveProgramChange},
        };
        for (const auto& [list, field, setting] : switches)
        {
            if (box == list && index >= 0)
            {
                *field = index == 1;
                processor.saveGlobalSetting(setting, index == 1 ? 1 : 0, false);
            }
        }
    }
    processor.getPanelFlags().settingsChanged = true;
}

} // namespace Quorvel::ZEPH
