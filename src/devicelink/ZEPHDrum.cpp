#include "ZEPHDrum.h"
#include "Timeouts.h"

#include <devicedata/KitParameterTable.h>
#include <devicedata/ZEPHProcessorParameter.h>
#include <platform/SettingsFolders.h>
#include <platform/Timeouts.h>
#include <presets/ProgramLog.h>
#include <protocol/DeviceNotice.h>
#include <protocol/IdentityProbe.h>
#include <toolkit/FileLock.h>
#include <toolkit/SafeTreeReader.h>

namespace Quorvel::Products::ZEPH
{
using Quorvel::ZEPH::ZEPHProcessorParameter;

ZEPHDrum::ZEPHDrum(Platform::MidiPortBackend& portBackend, juce::File settings)
    : ZEPHAudioProcessor(portBackend)
    , filesFolder(std::move(settings))
{
    getGlobalSettings().knobBehaviour = -1;

    for (const auto& row : Quorvel::ZEPH::kitParameterTable())
    {
        auto* parameter =
            new ZEPHProcessorParameter([this](const juce::String& id, float value) { parameterChanged(id, value); },
                                       row.id, row.name, row.controller, row.minimum, row.maximum, row.defaultValue);
        if (row.text != Quorvel::ZEPH::ParameterText::number)
            parameter->setTextFunction([kind = row.text](float x) { return Quorvel::ZEPH::parameterText(kind, x); });
        addDeviceParameter(parameter);
    }
    noteUploadCutOff();
}

ZEPHDrum::~ZEPHDrum()
{
    waitForTransfersToEnd();
    // No payload is dispatched and no exchange ends, running its report into what goes next, while the members go.
    shutdownDeviceLink();
    mirror.stop();
}

juce::AudioProcessorEditor* ZEPHDrum::createEditorComponent()
{
    return editorFactory != nullptr ? editorFactory(*this) : nullptr;
}

juce::File ZEPHDrum::settingsFolder()
{
    return filesFolder;
}

juce::File ZEPHDrum::defaultSettingsFolder()
{
    return Platform::SettingsFolders::deviceLink();
}

void ZEPHDrum::parameterChanged(const juce::String& parameterId, float normalisedValue)
{
    if (parameterId == "Song Length" && !applyingDeviceState)
        mirror.sendSongState();

    auto* parameter = findParameter(parameterId);
    if (parameter == nullptr || parameter->getControllerNumber() < 0 || applyingDeviceState)
        return;

    const auto value = parameter->deviceValueFor(normalisedValue);
    const auto channel = juce::jlimit(0, 15, midiOutputChannel.load());
    sendMidiMessage(juce::MidiMessage(0xB0 + channel, parameter->getControllerNumber() & 0x7F, value & 0x7F));

    // The panel's own flag is the one pending refresh: it lowers it when it takes the refresh.
    getPanelFlags().parametersChanged = true;
}

void ZEPHDrum::controllerReceived(int controllerNumber, int value)
{
    auto* parameter = findParameterByController(controllerNumber);
    if (parameter == nullptr)
        return;

    parameter->storeReceivedValue(parameter->normalisedForController(value));
    getPanelFlags().parametersChanged = true;
}

void ZEPHDrum::deviceIdentified(const juce::MemoryBlock& identity)
{
    if (const auto state = Quorvel::ZEPH::IdentityProbe::stateOf(identity))
    {
        mirror.identified(state->kit, state->pattern);
        deviceRunning = state->running;
        clockPacer.restart();
        getPanelFlags().parametersChanged = true;
        getPanelFlags().transportChanged = true;
    }
    // Set even when the identity held no readable state, and only after the mirror has been given
    // the kit and pattern. deviceNotified drops every payload until then.
    hearingNotifications = true;
}

void ZEPHDrum::deviceNotified(const juce::MemoryBlock& payload)
{
    if (!hearingNotifications)
        return;
    const auto notice = Quorvel::ZEPH::DeviceNotice::decode(payload);
    if (notice.kind == Quorvel::ZEPH::DeviceNotice::Kind::tempo)
    {
        tempo = notice.value;
        getPanelFlags().tempoChanged = true;
    }
    else
    {
        mirror.noticed(notice);
    }
}

void ZEPHDrum::announceDeviceFound()
{
    if (onDeviceFound != nullptr)
        onDeviceFound();
}

//==============================================================================
void ZEPHDrum::getStateInformation(juce::MemoryBlock& destination)
{
    Quorvel::ZEPH::InstanceState state;
    mirror.writeTo(state);
    // These four ids must remain rows of the kit table, as the results are used without a null
    // check.
    state.stutterType = findParameter("Stutter Type")->getValue();
    state.stutterAmount = findParameter("Stutter Amount")->getValue();
    state.rollType = findParameter("Roll Type")->getValue();
    state.division = findParameter("Division")->getValue();

    juce::ValueTree tree("InstanceState");
    state.writeTo(tree);
    writeCommonSettings(tree);

    // With false the stream replaces what the host's block held instead of appending to it.
    juce::MemoryOutputStream out(destination, false);
    tree.writeToStream(out);
}

void ZEPHDrum::setStateInformation(const void* data, int size)
{
    // Bytes that are not a well-formed tree give an invalid tree, in which every property counts as absent. A
    // host's state may carry values of other kinds; they are read past.
    const auto tree = size > 0 ? Brisk::SafeTreeReader::read(data, static_cast<size_t>(size)) : juce::ValueTree();
    // Without this check an empty or damaged state would still run applyLinkSettings and ask for
    // the ports to be opened again.
    if (tree.isValid())
        readCommonSettings(tree);
    mirror.restoreFrom(tree);
}

//==============================================================================
// What the window's texts do not say about the ports, in the program's log.
void ZEPHDrum::outputStuck(const juce::String& portName)
{
    ProgramLog::writeOutputStuck(logFile(), portName, Platform::Timeouts::driverSendMs,
                                 Platform::Timeouts::stuckPortReopenMs);
}

// An input and an output of one name (the usual drum machine) change state together: one line in the log.
void ZEPHDrum::portUnavailable(const juce::String& portName)
{
    // A name not seen before starts as false, so the first failure is logged and repeats are not.
    // Two failures and then two releases of one port give two lines: one held, one free.
    if (!std::exchange(portLoggedHeld[portName], true))
        ProgramLog::writePortUnavailable(logFile(), portName);
}

void ZEPHDrum::portFreeAgain(const juce::String& portName)
{
    if (std::exchange(portLoggedHeld[portName], false))
        ProgramLog::writePortFree(logFile(), portName);
}

// An upload whose program was killed, or whose computer went down, wrote no line of its own: its record says it was
// under way, and the first start that finds its lock let go tells the log, once. Holding the lock meanwhile, the
// record read is the one written back.
void ZEPHDrum::noteUploadCutOff()
{
    if (!recordFile().existsAsFile())
        return;
    const Brisk::FileLock running(recordFile().getSiblingFile(UploadRecord::lockFileName));
    if (!running.isHeld())
        return; // an upload runs, in this program or another
    auto record = UploadRecord::load(recordFile());
    if (!record.has_value() || !record->leftUnderWay())
        return;
    ProgramLog::writeUploadCutOff(logFile(), *record);
    record->cutOffTold = true;
    record->save(recordFile());
}

void ZEPHDrum::inputCutOff(const juce::String& portName, int count)
{
    cutOffUntold[portName] += count;
    const auto now = juce::Time::getMillisecondCounter();
    if (cutOffToldAt.has_value() &&
        now - *cutOffToldAt < static_cast<juce::uint32>(Quorvel::ZEPH::LinkTimeouts::cutOffLogPeriodMs))
        return;
    for (const auto& [port, untold] : cutOffUntold)
        ProgramLog::writeInputCutOff(logFile(), port, untold);
    cutOffUntold.clear();
    cutOffToldAt = now;
}

} // namespace Quorvel::Products::ZEPH
