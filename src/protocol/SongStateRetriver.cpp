/*
 * Sends command 0x36 with the prefix bytes followed by the state bytes as its arguments, joined
 * anew on each start, with a 5000 ms bound.
 */
#include "SongStateRetriver.h"

namespace Quorvel::ZEPH
{

StateSetter::StateSetter(ZEPHAudioProcessor& hub, juce::MemoryBlock state, juce::MemoryBlock prefix)
    : AcknowledgedRequest(hub, 0x36)
    , stateBytes(std::move(state))
    , prefixBytes(std::move(prefix))
{
}

void StateSetter::start()
{
    juce::MemoryBlock arguments(prefixBytes);
    arguments.append(stateBytes.getData(), stateBytes.getSize());
    begin(5000, buildSysEx(0x36, arguments));
}

} // namespace Quorvel::ZEPH
