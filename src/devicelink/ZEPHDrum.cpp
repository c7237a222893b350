#include "ZEPHDrum.h"

#include "../devicedata/KitParameterTable.h"
#include "../devicedata/KitRecord.h"
#include "../devicedata/ZEPHProcessorParameter.h"
#include "../panel/ZEPHDrumEditor.h"
#include "../platform/SettingsFolders.h"
#include "../protocol/DeviceNotice.h"
#include "../protocol/IdentityProbe.h"
#include "../protocol/PatternReader.h"
#include "../protocol/StateRead.h"
#include "../protocol/SysExFrames.h"
#include "PatternUpdater.h"

namespace Quorvel::Products::ZEPH
{
using Quorvel::ZEPH::ZEPHProcessorParameter;
namespace Command = Quorvel::ZEPH::Command;

ZEPHDrum::ZEPHDrum(Platform::MidiPortBackend& portBackend)
    : ZEPHAudioProcessor(portBackend)
{
    getGlobalSettings().knobBehaviour = -1;
    getScaleManager().setDesignSize(ZEPHDrumEditor::designWidth, ZEPHDrumEditor::designHeight);

    for (const auto& row : Quorvel::ZEPH::kitParameterTable())
    {
        auto* parameter =
            new ZEPHProcessorParameter([this](const juce::String& id, float value) { parameterChanged(id, value); },
                                       row.id, row.name, row.controller, row.minimum, row.maximum, row.defaultValue);
        if (row.text != Quorvel::ZEPH::ParameterText::number)
            parameter->setTextFunction([kind = row.text](float x) { return Quorvel::ZEPH::parameterText(kind, x); });
        addDeviceParameter(parameter);
    }
    patternUpdater = std::make_unique<PatternUpdater>(*this);
}

ZEPHDrum::~ZEPHDrum()
{
    waitForTransfersToEnd();
    closeSysExInbox();
    // No exchange may end, and run its report into what goes next, while the members go.
    getExchangeDriver().close();
    patternUpdater.reset();
    shutdownDeviceLink();
}

juce::AudioProcessorEditor* ZEPHDrum::createEditorComponent()
{
    return new ZEPHDrumEditor(*this);
}

juce::File ZEPHDrum::settingsFolder()
{
    return defaultSettingsFolder();
}

juce::File ZEPHDrum::defaultSettingsFolder()
{
    return Platform::SettingsFolders::deviceLink();
}

void ZEPHDrum::parameterChanged(const juce::String& parameterId, float normalisedValue)
{
    if (parameterId == "Song Length" && !applyingDeviceState)
        sendSongState();

    auto* parameter = findParameter(parameterId);
    if (parameter == nullptr || parameter->getControllerNumber() < 0 || applyingDeviceState)
        return;

    const auto value = parameter->deviceValueFor(normalisedValue);
    const auto channel = juce::jlimit(0, 15, midiOutputChannel.load());
    sendMidiMessage(juce::MidiMessage(0xB0 + channel, parameter->getControllerNumber() & 0x7F, value & 0x7F));

    if (!uiRefreshPending.exchange(true))
        getPanelFlags().parametersChanged = true;
}

void ZEPHDrum::controllerReceived(int controllerNumber, int value)
{
    auto* parameter = findParameterByController(controllerNumber);
    if (parameter == nullptr)
        return;

    parameter->storeReceivedValue(parameter->normalisedForController(value));

    if (!uiRefreshPending.exchange(true))
        getPanelFlags().parametersChanged = true;
}

void ZEPHDrum::deviceIdentified(const juce::MemoryBlock& identity)
{
    if (const auto state = Quorvel::ZEPH::IdentityProbe::stateOf(identity))
    {
        currentKit = state->kit;
        currentPattern = state->pattern;
        deviceRunning = state->running;
        clockPacer.restart();
        getPanelFlags().parametersChanged = true;
        getPanelFlags().transportChanged = true;
    }
    hearingNotifications = true;
}

void ZEPHDrum::deviceNotified(const juce::MemoryBlock& payload)
{
    if (!hearingNotifications)
        return;
    using Kind = Quorvel::ZEPH::DeviceNotice::Kind;
    const auto notice = Quorvel::ZEPH::DeviceNotice::decode(payload);
    switch (notice.kind)
    {
    case Kind::kit:
        currentKit = notice.value;
        getPanelFlags().parametersChanged = true;
        readOrDefer(deferredKit);
        break;
    case Kind::song:
        readOrDefer(deferredSong);
        break;
    case Kind::pattern:
        if (songModeFlag)
            break;
        currentPattern = notice.value;
        getPanelFlags().parametersChanged = true;
        readOrDefer(deferredPattern);
        patternChangedOnDevice();
        break;
    case Kind::tracks:
        changedTracks.fetch_or(notice.value);
        patternTracksChanged();
        patternChangedOnDevice();
        break;
    case Kind::songMode:
        songModeFlag = notice.value != 0;
        break;
    case Kind::tempo:
        tempo = notice.value;
        getPanelFlags().tempoChanged = true;
        break;
    case Kind::none:
        break;
    }
}

void ZEPHDrum::announceDeviceFound()
{
    if (auto* panel = dynamic_cast<ZEPHDrumEditor*>(getEditor()))
        panel->showDeviceFound();
}

void ZEPHDrum::applyDeviceValue(const juce::String& parameterId, float normalised)
{
    if (auto* parameter = findParameter(parameterId))
    {
        parameter->setValue(normalised);
        parameter->sendValueChangedMessageToListeners(normalised);
    }
}

void ZEPHDrum::applyKitRecord(const void* record, size_t size)
{
    applyingDeviceState = true;
    if (record != nullptr && size == static_cast<size_t>(Quorvel::ZEPH::KitRecord::size))
    {
        {
            const juce::SpinLock::ScopedLockType sl(kitLock);
            heldKitRecord = juce::MemoryBlock(record, size);
        }
        Quorvel::ZEPH::KitRecord::forEachValue(static_cast<const juce::uint8*>(record),
                                               [this](const char* id, float value) { applyDeviceValue(id, value); });
    }
    applyingDeviceState = false;
    getPanelFlags().kitChanged = true;
}

void ZEPHDrum::applyPatternBlocks(const juce::Array<juce::MemoryBlock>& blocks, int trackMask)
{
    applyingDeviceState = true;
    {
        const juce::ScopedLock sl(patternLock);
        // Kept as the held pattern and parsed from this copy: the caller's blocks stay as they are.
        heldPatternBlocks = blocks;
        const auto& held = heldPatternBlocks;

        if (!held.isEmpty() && held.getReference(0).getSize() >= 2)
        {
            const auto& settings = held.getReference(0);
            const auto* bytes = static_cast<const juce::uint8*>(settings.getData());
            applyDeviceValue("Pattern Length", static_cast<float>(bytes[0] - 1) / 63.0f);
            applyDeviceValue("Swing", static_cast<float>(bytes[1] - 50) / 20.0f);
        }
        patternModel.readTrackBlocks(held, trackMask);
    }
    applyingDeviceState = false;
}

Quorvel::ZEPH::PatternModel ZEPHDrum::getPatternModel() const
{
    const juce::ScopedLock sl(patternLock);
    return patternModel;
}

void ZEPHDrum::retrieveKitState(std::function<void()> whenEnded)
{
    using Quorvel::ZEPH::KitReader;
    getExchangeDriver().submit<KitReader>(std::make_unique<KitReader>(),
                                          [this, then = std::move(whenEnded)](KitReader& read)
                                          {
                                              if (read.hasSucceeded())
                                                  applyKitRecord(read.getData().getData(), read.getData().getSize());
                                              if (then)
                                                  then();
                                          });
}

void ZEPHDrum::retrievePatternState(int trackMask, std::function<void()> whenEnded)
{
    // One pattern read at a time: the block answers name their block but not their read. Tracks asked for while
    // a read runs are read by the updater right after it.
    if (!patternUpdaterReady.exchange(false))
    {
        changedTracks.fetch_or(trackMask & 0xFFF);
        if (whenEnded)
            whenEnded();
        return;
    }
    using Quorvel::ZEPH::PatternReader;
    getExchangeDriver().submit<PatternReader>(std::make_unique<PatternReader>(trackMask),
                                              [this, then = std::move(whenEnded)](PatternReader& read)
                                              {
                                                  if (read.hasSucceeded())
                                                      applyPatternBlocks(read.getBlocks(), read.getTrackMask());
                                                  patternUpdaterReady = true;
                                                  if (then)
                                                      then();
                                              });
}

void ZEPHDrum::selectKit(int kitNumber)
{
    {
        const juce::ScopedLock sl(restoredLock);
        restoredState.kitRecord.reset();
        restoredState.kitName = {};
    }
    currentKit = kitNumber;
    getPanelFlags().kitChanged = true;
    sendMidiMessage(Quorvel::ZEPH::buildSysEx(Command::selectKit, {kitNumber & 0xFF}));
}

void ZEPHDrum::patternTracksChanged()
{
    // During an upload the changes only accumulate; the updater's timer reads them once it has ended.
    if (isPatternUpdaterReady() && !uploadInProgress)
        patternUpdater->triggerAsyncUpdate();
}

} // namespace Quorvel::Products::ZEPH
