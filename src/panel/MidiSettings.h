#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorvel::ZEPH
{

class ZEPHAudioProcessor;

/** The MIDI settings page: the host's ports and channels and the device's global settings, written at once. */
class MidiSettings final : public juce::Component, private juce::ComboBox::Listener
{
public:
    static constexpr int pageWidth = 758, pageHeight = 419;

    explicit MidiSettings(ZEPHAudioProcessor& processor);
    ~MidiSettings() override;

    void resized() override;

    /** Fills the port lists and selects every list from the processor. */
    void refreshFromProcessor();

    juce::ComboBox inputPortList, outputPortList, controllerPortList, inputChannelList, outputChannelList, softThruList,
        knobBehaviourList, midiSyncList, sendPcList, receivePcList, midiInterfaceList;
    juce::Label interfaceHeading, routingHeading, inputLabel, outputLabel, controllerLabel, channelsHeading,
        inputChannelLabel, outputChannelLabel, softThruLabel, knobBehaviourLabel, midiSyncLabel, sendPcLabel,
        receivePcLabel, midiInterfaceLabel;

private:
    void comboBoxChanged(juce::ComboBox* box) override;
    [[nodiscard]] juce::Array<juce::ComboBox*> lists();

    ZEPHAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MidiSettings)
};

} // namespace Quorvel::ZEPH
