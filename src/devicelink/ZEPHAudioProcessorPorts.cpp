// The device ports: the poll (once a second, and at once after the events that move a connection on) that finds,
// opens, probes and announces the device, and the port calls.

#include "ZEPHAudioProcessor.h"
#include <platform/Timeouts.h>

#include <platform/SilentClockDevice.h>
#include <toolkit/Stopwatch.h>

namespace Quorvel::ZEPH
{

void ZEPHAudioProcessor::pollDevice()
{
    if (!prepared || shutDown)
        return;

    // The system's port lists, read once for the whole poll: listing ports is a call into the MIDI system.
    ports.readLists();

    if (getEditor() != nullptr && hostHooks.setControllerMidiInput && hostHooks.isControllerInputEnabled)
    {
        if (Platform::DevicePorts::indexOf(ports.getInputNames(), controllerInputDeviceName) < 0)
        {
            hostHooks.setControllerMidiInput({});
            panelFlags.settingsChanged = true;
        }
        else if (!hostHooks.isControllerInputEnabled(controllerInputDeviceName))
        {
            hostHooks.setControllerMidiInput(controllerInputDeviceName);
            panelFlags.settingsChanged = true;
        }
    }

    if (isOutputStalled(Quorvel::Platform::Timeouts::driverSendMs))
        closeStuckOutput();

    const auto now = juce::Time::getMillisecondCounter();
    const auto outputIndex = Platform::DevicePorts::indexOf(ports.getOutputNames(), midiOutputDeviceName);
    if (ports.shouldOpenOutput(outputIndex, now))
        post([this, outputIndex] { openOutputPort(outputIndex); });
    else if (outputIndex < 0)
        post([this] { closeOutputPort(); });

    const auto inputIndex = Platform::DevicePorts::indexOf(ports.getInputNames(), midiInputDeviceName);
    if (ports.shouldOpenInput(inputIndex, now))
        post([this, inputIndex] { openInputPort(inputIndex); });
    else if (inputIndex < 0)
        post([this] { closeInputPort(); });

    if (isOutputOpen() && isInputOpen())
    {
        // Probing is asked first: a probe's end raises the flag before it stops counting as under way, so a probe
        // seen ended here has raised the flag by the time it is read, and the device is never identified twice.
        if (!isProbing() && !deviceIdentifiedFlag)
        {
            startProbe();
            return;
        }

        if (deviceIdentifiedFlag && announcePending && !isBusy())
        {
            announceDeviceFound();
            post([this] { noteConnection(true); });
            announcePending = false;
            panelFlags.settingsChanged = true;
        }
        return;
    }

    if (isProbing())
        exchangeDriver->stop(probeTicket.load());
    deviceIdentifiedFlag = false;
}

void ZEPHAudioProcessor::openOutputPort(int index)
{
    if (const auto name = ports.openOutput(index); name.isNotEmpty())
        midiOutputDeviceName = name;
    panelFlags.settingsChanged = true;
    if (isOutputOpen())
        pollSoon();
}

void ZEPHAudioProcessor::closeOutputPort()
{
    // The poll posts this call again on every pass while the port is unlisted, so a call that
    // closed nothing must not refresh the panel.
    if (!ports.closeOutput())
        return;
    panelFlags.settingsChanged = true;
    post([this] { noteConnection(false); });
}

void ZEPHAudioProcessor::closeStuckOutput()
{
    const auto name = midiOutputDeviceName;
    if (ports.closeStuckOutput())
    {
        panelFlags.settingsChanged = true;
        post([this] { noteConnection(false); });
    }
    outputStuck(name);
}

void ZEPHAudioProcessor::openInputPort(int index)
{
    if (const auto name = ports.openInput(index); name.isNotEmpty())
        midiInputDeviceName = name;
    panelFlags.settingsChanged = true;
    if (isInputOpen())
        pollSoon();
}

void ZEPHAudioProcessor::closeInputPort()
{
    if (!ports.closeInput())
        return;
    // Lets a later poll announce the device again once it is identified and both ports are open.
    announcePending = true;
    panelFlags.settingsChanged = true;
    post([this] { noteConnection(false); });
}

void ZEPHAudioProcessor::openPortNamed(const juce::String& name, bool isInput)
{
    const auto index = findMidiDeviceIndex(name, isInput);
    // An unlisted name leaves a port that is already open untouched.
    if (index < 0)
        return;
    if (isInput)
        openInputPort(index);
    else
        openOutputPort(index);
}

int ZEPHAudioProcessor::findMidiDeviceIndex(const juce::String& name, bool isInput) const
{
    return Platform::DevicePorts::indexOf(isInput ? backend.getInputNames() : backend.getOutputNames(), name);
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
        // An index past the end yields an empty string from juce::StringArray, which clears the
        // input just as -1 does.
        const auto name = backend.getInputNames()[index];
        if (hostHooks.setControllerMidiInput)
            hostHooks.setControllerMidiInput(name);
        controllerInputDeviceName = name;
    }
    panelFlags.settingsChanged = true;
}

} // namespace Quorvel::ZEPH
