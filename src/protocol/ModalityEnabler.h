#pragma once

#include "../devicelink/TimedRequest.h"

namespace Quorvel::ZEPH
{

/** Switches the device into the upload modality (11 01 0A) and reports acceptance. */
class ModalityEnabler final : public AcknowledgedRequest
{
public:
    explicit ModalityEnabler(ZEPHAudioProcessor& hub)
        : AcknowledgedRequest(hub, Command::setModality)
    {
    }

    /** Starts the exchange clock and sends 11 01 0A. */
    void start();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ModalityEnabler)
};

/** The modality request message for a mode. */
[[nodiscard]] juce::MidiMessage modalityMessage(int mode);

} // namespace Quorvel::ZEPH
