#include "ModalityEnabler.h"

namespace Quorvel::ZEPH
{

juce::MidiMessage modalityMessage(int mode)
{
    return buildSysEx(0x11, {0x01, mode});
}

void ModalityEnabler::start()
{
    begin(5000, modalityMessage(uploadMode));
}

} // namespace Quorvel::ZEPH
