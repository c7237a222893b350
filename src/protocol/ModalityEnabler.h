#pragma once

#include "../devicelink/TimedRequest.h"

namespace Quorvel::ZEPH
{

/** Switches the device into a modality (command 11 01 mode) and reports acceptance. */
class ModalityEnabler final : public TimedRequest
{
public:
    /** The mode sent before a preset upload. */
    static constexpr int uploadMode = 0x0A;
    /** The mode sent before a global setting is written. */
    static constexpr int settingsMode = 0x05;

    explicit ModalityEnabler(ZEPHAudioProcessor& hub);

    /** Called once when the device accepted; set before start(). */
    std::function<void()> callback;

    /** Starts the 5000 ms clock and sends 11 01 0A. */
    void start();

    void sysExReceived(const juce::MemoryBlock& payload) override;
    void receiverFinished() override;

private:
    bool succeeded = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ModalityEnabler)
};

/** The modality request message for a mode. */
[[nodiscard]] juce::MidiMessage modalityMessage(int mode);

} // namespace Quorvel::ZEPH
