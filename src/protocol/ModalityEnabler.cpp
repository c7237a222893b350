/*
 * Builds the device's mode request and starts the exchange that asks for the upload mode.
 */
#include "ModalityEnabler.h"

namespace Quorvel::ZEPH
{

juce::MidiMessage modalityMessage(int mode)
{
    return buildSysEx(Command::setModality, {Modality::prefix, mode});
}

void ModalityEnabler::start()
{
    begin(Timeouts::exchangeMs, modalityMessage(Modality::upload));
}

} // namespace Quorvel::ZEPH
