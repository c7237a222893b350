// The device ports: the poll (once a second, and at once after the events that move a connection on) that finds,
// opens, probes and announces the device, and the port calls.

#include "../platform/SilentClockDevice.h"
#include "../toolkit/Stopwatch.h"
#include "ZEPHAudioProcessor.h"

namespace Quorvel::ZEPH
{

void ZEPHAudioProcessor::pollDevice()
{
    if (!prepared || shutDown)
        return;

    // The system's port lists, read once for the whole poll: listing ports is a call into the MIDI system.
    noticePortListChanges();

    if (getEditor() != nullptr && hostHooks.setControllerMidiInput && hostHooks.isControllerInputEnabled)
    {
        if (indexOfPort(lastInputNames, controllerInputDeviceName) < 0)
        {
            hostHooks.setControllerMidiInput({});
            panelFlags.portsChanged = true;
        }
        else if (!hostHooks.isControllerInputEnabled(controllerInputDeviceName))
        {
            hostHooks.setControllerMidiInput(controllerInputDeviceName);
            panelFlags.portsChanged = true;
        }
    }

    if (isOutputStalled(Timeouts::driverSendMs))
        closeStuckOutput();

    // A port another program holds is tried again on its back-off, not at every poll: opening it may block.
    const auto now = juce::Time::getMillisecondCounter();
    const auto outputIndex = indexOfPort(lastOutputNames, midiOutputDeviceName);
    if (stuckOutputClosedAt.has_value() &&
        (outputIndex < 0 || Brisk::Stopwatch::elapsedBetween(*stuckOutputClosedAt, now) >=
                                static_cast<juce::uint32>(Timeouts::stuckPortReopenMs)))
        stuckOutputClosedAt.reset();
    if (outputIndex < 0)
    {
        outputBackoff.ended();
        post([this] { closeOutputPort(); });
    }
    else if (!isOutputOpen() && !stuckOutputClosedAt.has_value() && outputBackoff.shouldTry(now))
    {
        post([this, outputIndex] { openOutputPort(outputIndex); });
    }

    const auto inputIndex = indexOfPort(lastInputNames, midiInputDeviceName);
    if (inputIndex < 0)
    {
        inputBackoff.ended();
        post([this] { closeInputPort(); });
    }
    else if (!isInputOpen() && inputBackoff.shouldTry(now))
    {
        post([this, inputIndex] { openInputPort(inputIndex); });
    }
    portHeld = inputBackoff.isHeld() || outputBackoff.isHeld();

    if (isOutputOpen() && isInputOpen())
    {
        if (!deviceIdentifiedFlag && !isProbing())
        {
            startProbe();
            return;
        }

        if (deviceIdentifiedFlag && announcePending && !busy)
        {
            announceDeviceFound();
            post([this] { connectionNoticed(true); });
            announcePending = false;
            panelFlags.portsChanged = true;
        }
        return;
    }

    if (isProbing())
        exchangeDriver->stop(probeTicket.load());
    deviceIdentifiedFlag = false;
}

void ZEPHAudioProcessor::openOutputPort(int index)
{
    auto port = backend.openOutput(index);
    noteOpen(outputBackoff, backend.getOutputNames()[index], port != nullptr);
    std::shared_ptr<Platform::QueuedMidiOutput> output;
    if (port != nullptr)
    {
        midiOutputDeviceName = port->getName();
        output = std::make_shared<Platform::QueuedMidiOutput>(
            std::move(port), Timeouts::outputCloseMs,
            [tap = wireTap](juce::uint64 tag, const juce::MidiMessage& message) { tap->handingOver(tag, message); });
    }
    {
        const juce::ScopedLock sl(outputLock);
        std::swap(midiOutput, output);
    }
    output.reset(); // the one replaced, outside the lock
    panelFlags.portsChanged = true;
    if (isOutputOpen())
        pollSoon();
}

void ZEPHAudioProcessor::closeOutputPort()
{
    std::shared_ptr<Platform::QueuedMidiOutput> output;
    {
        const juce::ScopedLock sl(outputLock);
        if (midiOutput == nullptr)
            return;
        output = std::move(midiOutput);
    }
    // Outside the lock: letting go may wait a moment for the message being sent (never for a stuck one).
    output.reset();
    panelFlags.portsChanged = true;
    post([this] { connectionNoticed(false); });
}

void ZEPHAudioProcessor::noteOpen(HeldPortBackoff& backoff, const juce::String& portName, bool opened)
{
    if (opened ? backoff.ended() : backoff.failed(juce::Time::getMillisecondCounter()))
        opened ? portFreeAgain(portName) : portUnavailable(portName);
    portHeld = inputBackoff.isHeld() || outputBackoff.isHeld();
}

void ZEPHAudioProcessor::noticePortListChanges()
{
    auto inputs = backend.getInputNames();
    auto outputs = backend.getOutputNames();
    if (inputs != lastInputNames)
        inputBackoff.portListChanged();
    if (outputs != lastOutputNames)
        outputBackoff.portListChanged();
    lastInputNames = std::move(inputs);
    lastOutputNames = std::move(outputs);
}

void ZEPHAudioProcessor::closeStuckOutput()
{
    const auto name = midiOutputDeviceName;
    stuckOutputClosedAt = juce::Time::getMillisecondCounter();
    ++stuckOutputs;
    closeOutputPort();
    outputStuck(name);
}

void ZEPHAudioProcessor::openInputPort(int index)
{
    // Out under the lock, stopped and let go outside it: the driver can take its time over both.
    std::unique_ptr<Platform::MidiInputPort> port;
    {
        const juce::ScopedLock sl(outputLock);
        port = std::move(midiInput);
    }
    if (port != nullptr)
        port->stop();
    port.reset();

    port = backend.openInput(index, deviceInput);
    noteOpen(inputBackoff, backend.getInputNames()[index], port != nullptr);
    if (port != nullptr)
    {
        midiInputDeviceName = port->getName();
        port->start();
    }
    {
        const juce::ScopedLock sl(outputLock);
        midiInput = std::move(port);
    }
    panelFlags.portsChanged = true;
    if (isInputOpen())
        pollSoon();
}

void ZEPHAudioProcessor::closeInputPort()
{
    std::unique_ptr<Platform::MidiInputPort> port;
    {
        const juce::ScopedLock sl(outputLock);
        if (midiInput == nullptr)
            return;
        port = std::move(midiInput);
    }
    port->stop();
    port.reset();
    announcePending = true;
    panelFlags.portsChanged = true;
    post([this] { connectionNoticed(false); });
}

void ZEPHAudioProcessor::openPortNamed(const juce::String& name, bool isInput)
{
    const auto index = findMidiDeviceIndex(name, isInput);
    if (index < 0)
        return;
    if (isInput)
        openInputPort(index);
    else
        openOutputPort(index);
}

void ZEPHAudioProcessor::connectionNoticed(bool isConnected)
{
    panelFlags.connected = isConnected;
}

bool ZEPHAudioProcessor::isOutputOpen() const
{
    const juce::ScopedLock sl(outputLock);
    return midiOutput != nullptr;
}

bool ZEPHAudioProcessor::isInputOpen() const
{
    const juce::ScopedLock sl(outputLock);
    return midiInput != nullptr;
}

int ZEPHAudioProcessor::findMidiDeviceIndex(const juce::String& name, bool isInput) const
{
    return indexOfPort(isInput ? backend.getInputNames() : backend.getOutputNames(), name);
}

int ZEPHAudioProcessor::indexOfPort(const juce::StringArray& names, const juce::String& name)
{
    if (name.isEmpty())
        return -1;

    for (int i = 0; i < names.size(); ++i)
        if (names[i].equalsIgnoreCase(name))
            return i;

#if JUCE_LINUX
    // ALSA names a USB MIDI device's first port after the card with " MIDI 1" appended, so "ZEPH Drum" is listed
    // as "ZEPH Drum MIDI 1" there. That name, and no other near match, counts when no port has the exact name.
    for (int i = 0; i < names.size(); ++i)
        if (names[i].equalsIgnoreCase(name + alsaFirstPortSuffix))
            return i;
#endif
    return -1;
}

void ZEPHAudioProcessor::setControllerInputByIndex(int index)
{
    if (index < 0)
    {
        if (hostHooks.setControllerMidiInput)
            hostHooks.setControllerMidiInput({});
        controllerInputDeviceName = {};
    }
    else
    {
        const auto name = backend.getInputNames()[index];
        if (hostHooks.setControllerMidiInput)
            hostHooks.setControllerMidiInput(name);
        controllerInputDeviceName = name;
    }
    panelFlags.portsChanged = true;
}

} // namespace Quorvel::ZEPH
