#pragma once

#include "ExchangeDriver.h"
#include "PanelFlags.h"
#include "Timeouts.h"
#include <platform/Timeouts.h>

#include <devicedata/GlobalSettings.h>
#include <devicedata/ParameterIndex.h>
#include <platform/DeviceMidiQueue.h>
#include <platform/DevicePorts.h>
#include <platform/HostHooks.h>
#include <platform/LinkSettings.h>
#include <platform/MidiClockPacer.h>
#include <platform/MidiOnlyProcessor.h>
#include <platform/MidiPortBackend.h>
#include <platform/SilentClockDevice.h>
#include <platform/SysExInbox.h>
#include <platform/WireLog.h>
#include <platform/WireTap.h>
#include <protocol/DeviceProtocol.h>
#include <protocol/Timeouts.h>
#include <toolkit/BusyState.h>
#include <toolkit/CallbackTimer.h>
#include <toolkit/QueueAsyncUpdater.h>

#include <atomic>

namespace Quorvel::ZEPH
{

/**
    The hub of the device link: polls for the drum machine once a second on its two MIDI ports, runs every exchange
    with it on one driver, hands the device's SysEx to the driver and then to deviceNotified(), routes MIDI in its
    audio callback and publishes a busy state for long transfers. Every message to the device leaves through
    sendMidiMessage.
*/
class ZEPHAudioProcessor : public Platform::MidiOnlyProcessor,
                           public Brisk::QueueAsyncUpdater,
                           private Platform::DevicePorts::Listener
{
public:
    /** Creates the hub; it reaches MIDI ports only through backend, which must outlive it. */
    explicit ZEPHAudioProcessor(Platform::MidiPortBackend& backend);
    ~ZEPHAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override { return "Kitrestore"; }
    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    juce::AudioProcessorEditor* createEditor() override;

    //==============================================================================
    /** Builds the panel, or returns null where there is none (the command line). */
    virtual juce::AudioProcessorEditor* createEditorComponent() = 0;
    /** A parameter was set to a normalised value; sends its controller. */
    virtual void parameterChanged(const juce::String& id, float normalised) { juce::ignoreUnused(id, normalised); }
    /** A control change arrived from the device or a controller keyboard. */
    virtual void controllerReceived(int controllerNumber, int value) { juce::ignoreUnused(controllerNumber, value); }
    /** The settings file's name in the settings folder. */
    static constexpr const char* settingsFileName = "Settings.xml";
    /** The folder that holds "Settings.xml". */
    [[nodiscard]] virtual juce::File settingsFolder() = 0;
    /** The program's log, "Kitrestore.log" in the settings folder. */
    [[nodiscard]] juce::File logFile();
    /** The probe was answered with this identity data. */
    virtual void deviceIdentified(const juce::MemoryBlock& identity) { juce::ignoreUnused(identity); }
    /** Shows the found state to the user. */
    virtual void announceDeviceFound() {}
    /** The driver did not take a message to the device output within its bound, so the output was closed;
        message thread. */
    virtual void outputStuck(const juce::String& portName) { juce::ignoreUnused(portName); }
    /** A listed port could not be opened (another program may hold it); message thread, once as it starts. */
    void portUnavailable(const juce::String& portName) override { juce::ignoreUnused(portName); }
    /** A port that could not be opened has opened; message thread. */
    void portFreeAgain(const juce::String& portName) override { juce::ignoreUnused(portName); }
    /** The input's driver cut off count SysEx messages since the last poll; message thread. */
    void inputCutOff(const juce::String& portName, int count) override { juce::ignoreUnused(portName, count); }

    //==============================================================================
    /** Queues one message for the device output's own sending thread, so that no caller waits for the MIDI
        driver; dropped unless both ports are open and the engine has prepared us. Any thread, never blocks on a
        send; the audio thread's clock and forwarded MIDI leave here too. MIDI clock goes ahead of the queue.
        Returns the message's tag, which the wire tap's watcher is handed as the driver takes it; 0 when the
        message was dropped (and for clock). */
    juce::uint64 sendMidiMessage(const juce::MidiMessage& message);
    /** Blocks until every message queued for the device so far has left, or the time-out passes. */
    bool waitUntilSent(int timeoutMs) const { return ports.waitUntilSent(timeoutMs); }
    /** Blocks until every SysEx message the audio callback took from the device so far has been dispatched, or
        the time-out passes. */
    bool waitUntilDispatched(int timeoutMs) const { return sysExInbox.waitUntilHandled(timeoutMs); }
    /** Whether the device output has had a send under way for at least ms: the driver has not taken it. */
    [[nodiscard]] bool isOutputStalled(int ms) const { return ports.isOutputStalled(ms); }
    /** How many times an output was closed because its driver stopped taking messages. */
    [[nodiscard]] int getStuckOutputCount() const noexcept { return ports.getStuckOutputCount(); }
    /** Hands one SysEx message from the device to the exchange driver, then to deviceNotified(), on the calling
        thread; one dispatch at a time. arrival: its number from the device's queue; 0 for a message that arrives
        now (one handed in directly). The audio callback never calls this: it posts what the device sent to the
        SysEx inbox, whose thread does. */
    void dispatchSysEx(const juce::MidiMessage& message, juce::uint64 arrival = 0);
    /** dispatchSysEx() for a message's bytes (F0 to F7). */
    void dispatchSysEx(const juce::uint8* data, int size, juce::uint64 arrival);
    /** Every payload from the device (the bytes after the header, without F7), after the exchange driver saw it:
        a notification tells of a change made on the device. On the dispatching thread. */
    virtual void deviceNotified(const juce::MemoryBlock& payload) { juce::ignoreUnused(payload); }

    /** Runs every exchange with the device (reads, writes, the probe, the upload), one at a time. */
    [[nodiscard]] ExchangeDriver& getExchangeDriver() noexcept { return *exchangeDriver; }

    //==============================================================================
    /** Starts the once-a-second device poll (tests may lengthen the period). Besides the period, a poll also runs
        as soon as the processor is prepared, a device port opens, or a transfer ends, so that finding the device
        never waits for the period. */
    void startDevicePoll(int periodMs = Quorvel::ZEPH::LinkTimeouts::devicePollPeriodMs);
    /** Queues one device poll on the message thread; any thread. Polls queued before it runs are one poll. */
    void pollSoon();
    /** Sets the time between two identity probes for the probes started from now on; tests shorten it. */
    void setProbePeriod(int periodMs) noexcept { probePeriodMs = periodMs; }
    /** One device poll: opens and closes ports, starts the probe, announces the device. */
    void pollDevice();
    /** Opens device output index of the current list (message thread). */
    void openOutputPort(int index);
    /** Closes the device output, if open (message thread). */
    void closeOutputPort();
    /** Opens device input index of the current list (message thread). */
    void openInputPort(int index);
    /** Closes the device input, if open (message thread). */
    void closeInputPort();
    /** Opens the device port of that name in the current list, if it is there (message thread). */
    void openPortNamed(const juce::String& name, bool isInput);
    [[nodiscard]] bool isOutputOpen() const { return ports.isOutputOpen(); }
    /** Whether a device port is listed but held by another program (its last open failed); any thread. */
    [[nodiscard]] bool isDevicePortHeld() const noexcept { return ports.isHeld(); }
    [[nodiscard]] bool isInputOpen() const { return ports.isInputOpen(); }
    /** Index of the first port named name, ignoring case (on Linux, failing that, of the port named name plus
        " MIDI 1"); -1 when name is empty or absent. */
    [[nodiscard]] int findMidiDeviceIndex(const juce::String& name, bool isInput) const;
    [[nodiscard]] juce::StringArray getMidiInputNames() const { return backend.getInputNames(); }
    [[nodiscard]] juce::StringArray getMidiOutputNames() const { return backend.getOutputNames(); }
    /** Why the MIDI system can list no port at all here; empty when it can. */
    [[nodiscard]] juce::String getMidiUnavailableReason() const { return backend.unavailableReason(); }
    /** -1 clears the controller keyboard input; otherwise enables input index of the current list. */
    void setControllerInputByIndex(int index);

    //==============================================================================
    /** Publishes the state of a long transfer. */
    void setBusy(bool isBusy, const juce::String& text, float progress);
    [[nodiscard]] bool isBusy() const { return busyState.isBusy(); }
    /** Whether a transfer runs whose replies must not wait, such as an upload; any thread. */
    [[nodiscard]] bool isTransferRunning() const override { return isBusy(); }
    [[nodiscard]] juce::String getBusyText() const { return busyState.getText(); }
    [[nodiscard]] float getBusyProgress() const { return busyState.getProgress(); }

    //==============================================================================
    /** Writes the port names, channels and window values into tree. */
    void writeCommonSettings(juce::ValueTree& tree) const;
    /** Applies the settings present in tree and opens the named ports at once. */
    void readCommonSettings(const juce::ValueTree& tree);
    /** Writes "Settings.xml"; a failure leaves the previous file in place. */
    void saveSettingsFile();
    /** Reads "Settings.xml"; a missing or unreadable file leaves the defaults, and an unreadable one is logged. */
    void loadSettingsFile();
    /** Whether the last loadSettingsFile() found something it could not read, so the defaults stand in. */
    [[nodiscard]] bool settingsFileWasUnreadable() const noexcept { return settingsUnreadable; }

    //==============================================================================
    /** Looks a parameter up by identifier; null when absent. */
    [[nodiscard]] ZEPHProcessorParameter* findParameter(const juce::String& id) const
    {
        return parameterIndex.find(id);
    }
    /** Looks a parameter up by controller number; null when absent. */
    [[nodiscard]] ZEPHProcessorParameter* findParameterByController(int number) const
    {
        return parameterIndex.findByController(number);
    }
    /** Sets a parameter to a value the device holds, without sending it back to the device; any thread. */
    void applyDeviceValue(const juce::String& id, float normalised);

    [[nodiscard]] PanelFlags& getPanelFlags() noexcept { return panelFlags; }
    /** The last SysEx messages in both directions. */
    [[nodiscard]] const Platform::WireLog& getWireLog() const noexcept { return wireTap->getWireLog(); }
    /** Where the messages that cross the wire are noted, and watched. */
    [[nodiscard]] Platform::WireTap& getWireTap() noexcept { return *wireTap; }
    [[nodiscard]] GlobalSettings& getGlobalSettings() noexcept { return globalSettings; }
    [[nodiscard]] juce::AudioProcessorEditor* getEditor() const noexcept { return editor.load(); }
    /** Records the panel that shows this processor, or null when it goes. */
    void setEditor(juce::AudioProcessorEditor* newEditor) noexcept { editor = newEditor; }

    [[nodiscard]] bool isPrepared() const noexcept { return prepared.load(); }
    [[nodiscard]] bool isDeviceIdentified() const noexcept { return deviceIdentifiedFlag.load(); }
    void setDeviceIdentified(bool identified) noexcept { deviceIdentifiedFlag = identified; }
    [[nodiscard]] bool isAnnouncePending() const noexcept { return announcePending.load(); }
    [[nodiscard]] bool isDeviceRunning() const noexcept { return deviceRunning.load(); }
    [[nodiscard]] int getTempo() const noexcept { return tempo.load(); }
    /** Whether an identity probe is queued or under way; any thread. */
    [[nodiscard]] bool isProbing() const;

    /** Starts reading the device's global settings (after identification). */
    void readGlobalSettings();
    /** Reads the names of slots 1..100 of one kind, publishing statusText and the progress as busy; done gets the
        names once every slot was asked for and answered. */
    void readNames(int kind, const juce::String& statusText, std::function<void(const juce::StringArray&)> done);
    /** Writes one global setting to the device, after switching it to the settings modality. */
    void saveGlobalSetting(int setting, int value, bool wide);

    /** Hands in what the program around the link offers (its engine's controller inputs, its window); message
        thread, before the poll starts. The program must outlive the processor or hand in empty hooks first. */
    void setHostHooks(Platform::HostHooks hooks) { hostHooks = std::move(hooks); }

    /** The configured device ports and the controller keyboard's port; message thread. */
    juce::String midiInputDeviceName{"ZEPH Drum"};
    juce::String midiOutputDeviceName{"ZEPH Drum"};
    juce::String controllerInputDeviceName;
    /** Channels: read by the audio thread, written by the message thread. */
    std::atomic<int> midiInputChannel{0};
    std::atomic<int> midiOutputChannel{9};

protected:
    /** Adds a parameter to JUCE's list and to both indexes. */
    void addDeviceParameter(ZEPHProcessorParameter* parameter);
    /** Stops the poll and the dispatch of the device's SysEx, ends every exchange without its report and closes
        both ports, once; a later call does nothing. An owner whose members the dispatch or the reports reach calls
        it first in its destructor. */
    void shutdownDeviceLink();
    /** Forwards, maps or follows one MIDI message; fromDevice tells its source. False when the input channel
        filter dropped it. */
    bool routeMidiMessage(const juce::MidiMessage& message, bool fromDevice);

    // Raised by applyDeviceValue() while it sets a value read from the device (an exchange's completion, on the
    // driver's thread), so that parameterChanged() does not send the value back.
    std::atomic<bool> applyingDeviceState{false};
    // The device's transport: written by the notification hook (the SysEx inbox's thread) and the routing (the
    // audio thread), read by all.
    std::atomic<bool> deviceRunning{false};
    std::atomic<int> tempo{120};
    // Message thread (the poll) and the probe's completion.
    std::atomic<bool> announcePending{true};
    // Audio thread only, apart from the reset at identification.
    Platform::MidiClockPacer clockPacer;

private:
    Platform::HostHooks hostHooks;

    /** Marks the link connected or not for the panel (message thread). */
    void noteConnection(bool isConnected) noexcept { panelFlags.connected = isConnected; }

    /** The settings as they stand; the window's size only withWindow. */
    [[nodiscard]] Platform::LinkSettings currentLinkSettings(bool withWindow) const;
    /** Takes settings read back, and opens the named ports at once. */
    void applyLinkSettings(const Platform::LinkSettings& settings);
    /** Starts an identity probe; what it finds is announced by the poll. */
    void startProbe();
    void sendClockIfDue(int numSamples);
    /** Closes an output whose driver has stopped taking messages; message thread. */
    void closeStuckOutput();

    Platform::MidiPortBackend& backend;
    PanelFlags panelFlags;                     // atomics: set by any thread, taken by the panel's timer
    bool settingsUnreadable = false;           // message thread
    bool settingsSaveFailureLogged = false;    // message thread
    GlobalSettings globalSettings;             // atomics: written by the settings read and the settings page
    Platform::DeviceMidiQueue deviceMidiQueue; // filled by the MIDI input thread, drained by the audio thread
    // Shared with the device output's sending thread, which may outlive us when its driver is stuck.
    std::shared_ptr<Platform::WireTap> wireTap = std::make_shared<Platform::WireTap>(deviceMidiQueue);
    /** The device's MIDI, collected; a reply wakes a silent clock so that it is drained at once. */
    Platform::ClockWakingInput deviceInput{deviceMidiQueue};
    juce::MidiBuffer deviceMidi;                  // audio thread only
    juce::Array<juce::uint64> deviceMidiArrivals; // audio thread only: the arrival number of each of deviceMidi

    Platform::SysExInbox sysExInbox; // SysEx the audio callback took from the device, dispatched on its own thread

    Platform::DevicePorts ports{
        backend,
        deviceInput,
        {Quorvel::ZEPH::LinkTimeouts::heldPortFirstRetryMs, Quorvel::ZEPH::LinkTimeouts::heldPortLongestRetryMs,
         Quorvel::Platform::Timeouts::outputCloseMs, Quorvel::Platform::Timeouts::stuckPortReopenMs},
        [tap = wireTap](juce::uint64 tag, const juce::MidiMessage& message) { tap->handingOver(tag, message); },
        *this};
    Brisk::CallbackTimer devicePoller; // message thread
    std::atomic<juce::AudioProcessorEditor*> editor{nullptr};

    // One dispatch at a time: the inbox's thread's, or one handed in directly.
    juce::CriticalSection dispatchLock;
    // Built once the members it uses are; closed before the ports go.
    std::unique_ptr<ExchangeDriver> exchangeDriver;
    std::atomic<juce::uint64> probeTicket{0}; // the latest probe's, 0 before the first
    std::atomic<int> probePeriodMs{Quorvel::ZEPH::LinkTimeouts::probePeriodMs};

    // Built in the constructor, read-only afterwards.
    Quorvel::ZEPH::ParameterIndex parameterIndex;

    std::atomic<bool> deviceIdentifiedFlag{false};
    std::atomic<bool> prepared{false};
    int samplesSinceDrain = 0;  // audio thread only
    Brisk::BusyState busyState; // set by the thread that runs a long transfer, read by any
    std::atomic<double> sampleRate{0.0};
    bool shutDown = false; // message thread
    std::atomic<bool> pollQueued{false};
    std::atomic<bool> pollStarted{false};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZEPHAudioProcessor)
};

} // namespace Quorvel::ZEPH
