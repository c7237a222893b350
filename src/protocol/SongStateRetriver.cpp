#include "SongStateRetriver.h"

#include "../devicelink/ZEPHAudioProcessor.h"

namespace Quorvel::ZEPH
{

SongStateRetriver::SongStateRetriver(ZEPHAudioProcessor& hub) : TimedRequest(hub) {}

void SongStateRetriver::start()
{
    begin(5000, buildSysEx(0x37, { 0x04, 0x00 }));
}

void SongStateRetriver::sysExReceived(const juce::MemoryBlock& payload)
{
    if (! isReplyTo(payload, 0x37, 3))
        return;
    if (isAccepted(payload) && payload.getSize() >= 5)
    {
        songBytes = juce::MemoryBlock(static_cast<const char*>(payload.getData()) + 4, payload.getSize() - 4);
        succeeded = true;
    }
    finish();
}

void SongStateRetriver::receiverFinished()
{
    stopTimer();
    if (succeeded && callback)
        callback(songBytes);
}

StateSetter::StateSetter(ZEPHAudioProcessor& hub, juce::MemoryBlock state, juce::MemoryBlock prefix)
    : TimedRequest(hub), stateBytes(std::move(state)), prefixBytes(std::move(prefix))
{
}

void StateSetter::start()
{
    juce::MemoryBlock arguments(prefixBytes);
    arguments.append(stateBytes.getData(), stateBytes.getSize());
    begin(5000, buildSysEx(0x36, arguments));
}

void StateSetter::sysExReceived(const juce::MemoryBlock& payload)
{
    if (! isReplyTo(payload, 0x36))
        return;
    succeeded = isAccepted(payload);
    finish();
}

void StateSetter::receiverFinished()
{
    stopTimer();
    if (succeeded && callback)
        callback();
}

} // namespace Quorvel::ZEPH
