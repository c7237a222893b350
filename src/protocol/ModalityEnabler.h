#pragma once

#include "../devicelink/TimedRequest.h"

namespace Quorvel::ZEPH
{

/** Switches the device into a modality (command 11 01 mode) and reports acceptance. */
class ModalityEnabler final : public AcknowledgedRequest
{
public:
    /** The mode sent before a preset upload. */
    static constexpr int uploadMode = 0x0A;
    /** The mode sent before a global setting is written. */
    static constexpr int settingsMode = 0x05;

    explicit ModalityEnabler(ZEPHAudioProcessor& hub)
        : AcknowledgedRequest(hub, 0x11)
    {
    }

    /** Starts the 5000 ms clock and sends 11 01 0A. */
    void start();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ModalityEnabler)
};

/** The modality request message for a mode. */
[[nodiscard]] juce::MidiMessage modalityMessage(int mode);

} // namespace Quorvel::ZEPH
