#pragma once

#include "SingleInstance.h"
#include "Timeouts.h"
#include "ZEPHAppWindowContainer.h"
#include "ZEPHAudioEngine.h"
#include <panel/Timeouts.h>

#include <platform/MidiPortBackend.h>
#include <platform/RunningMark.h>
#include <protocol/Timeouts.h>
#include <toolkit/RepaintFallback.h>

namespace Quorvel::Products::ZEPH
{
class ZEPHDrum;
}

namespace Quorvel::ZEPH::Standalone
{

/** The program: creates the drum processor, the standalone engine and the main window, and tears them down. */
class ZEPHApplication : public juce::JUCEApplication, public ZEPHAudioEngine, public ZEPHAppWindowContainer
{
public:
    ZEPHApplication();
    ~ZEPHApplication() override;

    const juce::String getApplicationName() override { return "Kitrestore"; }
    const juce::String getApplicationVersion() override { return KITRESTORE_VERSION; }
    /** JUCE's own check is machine-wide (and on Linux cannot raise the running window): SingleInstance does it per
        user and desktop. */
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise(const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted(const juce::String&) override {}
    /** Closing during an upload asks first whether to stop it; otherwise it quits. */
    void systemRequestedQuit() override;

    /** The drum processor, while running. */
    [[nodiscard]] Products::ZEPH::ZEPHDrum* getProcessor() const noexcept { return processor.get(); }

    /** The main window. */
    class MainWindow final : public juce::DocumentWindow
    {
    public:
        MainWindow(const juce::String& title, juce::Colour background);
        void closeButtonPressed() override;

    private:
#if JUCE_WINDOWS
        // Only Windows can leave a window without vertical blanks (remote sessions, Wine); JUCE's Linux windows
        // run their own blank timer, so there the fallback would only add wake-ups.
        Brisk::RepaintFallback repaintFallback{*this,
                                               {Quorvel::ZEPH::Standalone::WindowTimeouts::repaintSilenceMs,
                                                Quorvel::ZEPH::Standalone::WindowTimeouts::repaintWatchMs,
                                                Quorvel::Products::ZEPH::PanelTimeouts::framePeriodMs}};
#endif

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainWindow)
    };

protected:
    /** Where the program finds its MIDI ports; the system's by default. */
    virtual std::unique_ptr<Platform::MidiPortBackend> createMidiPortBackend();
    /** Where the drum processor keeps Settings.xml, its log and the upload record; the device link's by default. */
    virtual juce::File settingsFolder();
    /** What the window says once the device answered. */
    virtual juce::String foundText()
    {
        return "ZEPH Drum found";
    }

private:
    void tearDown();

    const Platform::RunningMark runningMark; // for the installer and the uninstaller
    std::unique_ptr<SingleInstance> singleInstance;
    std::unique_ptr<Platform::MidiPortBackend> midiBackend;
    std::unique_ptr<Products::ZEPH::ZEPHDrum> processor;
    bool closingAsked = false; // the question is on screen

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZEPHApplication)
};

} // namespace Quorvel::ZEPH::Standalone
