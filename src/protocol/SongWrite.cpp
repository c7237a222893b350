/*
 * Sends the prefix and the state as the arguments of one set-state message.
 */
#include "SongWrite.h"

namespace Quorvel::ZEPH
{

SongWrite::SongWrite(ZEPHAudioProcessor& hub, juce::MemoryBlock state, juce::MemoryBlock prefix)
    : AcknowledgedRequest(hub, Command::setState)
    , stateBytes(std::move(state))
    , prefixBytes(std::move(prefix))
{
}

void SongWrite::start()
{
    // The append works on a copy, so prefixBytes keeps only the prefix.
    juce::MemoryBlock arguments(prefixBytes);
    arguments.append(stateBytes.getData(), stateBytes.getSize());
    begin(Timeouts::exchangeMs, buildSysEx(Command::setState, arguments));
}

} // namespace Quorvel::ZEPH
