#include "ConnectionDetector.h"

#include "ZEPHAudioProcessor.h"

namespace Quorvel::ZEPH
{

ConnectionDetector::ConnectionDetector(ZEPHAudioProcessor& hub, int periodMs)
    : TimedRequest(hub)
    , period(periodMs)
{
}

void ConnectionDetector::start()
{
    begin(period, buildSysEx(Command::identityProbe));
}

void ConnectionDetector::sendProbe()
{
    processor.sendMidiMessage(buildSysEx(Command::identityProbe));
}

void ConnectionDetector::sysExReceived(const juce::MemoryBlock& payload)
{
    if (!isReplyTo(payload, Command::identityProbe, 4) || !isAccepted(payload) || byteAt(payload, 2) != identityMarker)
        return;

    identity = juce::MemoryBlock(static_cast<const char*>(payload.getData()) + 3, payload.getSize() - 3);
    found = true;
    succeed();
}

void ConnectionDetector::timerCallback()
{
    if (--retriesLeft < 0)
        finish();
    else if (!found)
        sendProbe();
}

void ConnectionDetector::completed()
{
    // The flag goes up last: the poll announces an identified device as soon as it is not busy, and the
    // settings read that makes it busy must already be under way by then.
    processor.deviceIdentified(identity);
    processor.readGlobalSettings();
    processor.setDeviceIdentified(true);
    processor.pollSoon();
}

} // namespace Quorvel::ZEPH
