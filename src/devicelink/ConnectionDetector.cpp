#include "ConnectionDetector.h"

#include "ZEPHAudioProcessor.h"

namespace Quorvel::ZEPH
{
namespace
{
constexpr int probeCommand = 0x14;
constexpr int identityMarker = 0x02;
} // namespace

ConnectionDetector::ConnectionDetector(ZEPHAudioProcessor& hub)
    : TimedRequest(hub)
{
}

void ConnectionDetector::start()
{
    begin(1000, buildSysEx(probeCommand));
}

void ConnectionDetector::sendProbe()
{
    processor.sendMidiMessage(buildSysEx(probeCommand));
}

void ConnectionDetector::sysExReceived(const juce::MemoryBlock& payload)
{
    if (!isReplyTo(payload, probeCommand, 4) || !isAccepted(payload) || byteAt(payload, 2) != identityMarker)
        return;

    identity = juce::MemoryBlock(static_cast<const char*>(payload.getData()) + 3, payload.getSize() - 3);
    found = true;
    finish();
}

void ConnectionDetector::timerCallback()
{
    if (--retriesLeft < 0)
        finish();
    else if (!found)
        sendProbe();
}

void ConnectionDetector::receiverFinished()
{
    stopTimer();
    if (!found)
        return;

    // The flag goes up last: the poll announces an identified device as soon as it is not busy, and the
    // settings read that makes it busy must already be under way by then.
    processor.deviceIdentified(identity);
    processor.readGlobalSettings();
    processor.setDeviceIdentified(true);
}

} // namespace Quorvel::ZEPH
