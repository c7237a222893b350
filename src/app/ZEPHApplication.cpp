#include "ZEPHApplication.h"

#include "MainContentComponent.h"
#include "SharedPluginData.h"

#include <devicelink/ZEPHDrum.h>
#include <panel/ZEPHDrumEditor.h>
#include <platform/JuceMidiPortBackend.h>
#include <platform/SettingsFolders.h>
#include <presets/FactoryCatalogue.h>
#include <presets/ProgramLog.h>

#include <iostream>

namespace Quorvel::ZEPH::Standalone
{

ZEPHApplication::MainWindow::MainWindow(const juce::String& title, juce::Colour background)
    : juce::DocumentWindow(title, background, juce::DocumentWindow::allButtons, false)
{
}

void ZEPHApplication::MainWindow::closeButtonPressed()
{
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}

ZEPHApplication::ZEPHApplication() = default;

void ZEPHApplication::systemRequestedQuit()
{
    if (processor == nullptr || !processor->isUploading())
    {
        quit();
        return;
    }
    if (std::exchange(closingAsked, true))
        return;
    juce::AlertWindow::showOkCancelBox(
        juce::MessageBoxIconType::WarningIcon, "Close Kitrestore",
        "An upload is under way. Closing stops it where it is; Resume goes on from there.", "Stop and close",
        "Keep uploading", nullptr,
        juce::ModalCallbackFunction::create(
            [this](int answer)
            {
                closingAsked = false;
                if (answer == 1)
                    quit();
            }));
}

ZEPHApplication::~ZEPHApplication()
{
    tearDown();
}

std::unique_ptr<Platform::MidiPortBackend> ZEPHApplication::createMidiPortBackend()
{
    return std::make_unique<Platform::JuceMidiPortBackend>();
}

juce::File ZEPHApplication::settingsFolder()
{
    return Platform::SettingsFolders::deviceLink();
}

void ZEPHApplication::initialise(const juce::String&)
{
    singleInstance = std::make_unique<SingleInstance>(getApplicationName());
    if (singleInstance->handedOver())
    {
        std::cerr << getApplicationName() << " is already running on this desktop"
                  << (singleInstance->otherAnswered() ? "; its window was brought to the front."
                                                      : ", but it did not answer; close it and start again.")
                  << std::endl;
        quit();
        return;
    }
    singleInstance->onRaise = [this]
    {
        if (mainWindow != nullptr)
        {
            mainWindow->setMinimised(false);
            mainWindow->toFront(true);
        }
    };

    if (midiBackend == nullptr)
        midiBackend = createMidiPortBackend();

    processor = std::make_unique<Products::ZEPH::ZEPHDrum>(*midiBackend, settingsFolder());
    processor->setFoundText(foundText());
    processor->setEditorFactory([](Products::ZEPH::ZEPHDrum& drum)
                                { return new Products::ZEPH::ZEPHDrumEditor(drum); });
    // The application outlives the processor (tearDown lets it go first), so the hooks may call it.
    auto hooks = controllerHooks();
    hooks.reportedWindowSize = [this]
    {
        return juce::Point<int>(getReportedWindowWidth(), getReportedWindowHeight());
    };
    hooks.setMainWindowSize = [this](int width, int height)
    {
        setMainWindowSize(width, height);
    };
    processor->setHostHooks(std::move(hooks));
    processor->startDevicePoll();

    auto* shared = SharedPluginData::getInstance();
    auto* userSettings = shared->properties.getUserSettings();
    if (shared->unreadableFile != juce::File())
        Products::ZEPH::ProgramLog::writeSettingsUnreadable(processor->logFile(), shared->unreadableFile);
    const auto savedState = userSettings->getXmlValue("audioDeviceState");

    engine.reset();
    engine = std::make_unique<Brisk::StandaloneEngine>(*processor, savedState.get(), *midiBackend);
    engine->loadMidiSettings(*userSettings, false);

    const auto background =
        juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId);
    // Put together off the desktop and added once: each change of title bar, resizability or look-and-feel of a
    // window on the desktop replaces its native window, and a replaced window flashes up and vanishes at start.
    auto window = std::make_unique<MainWindow>(getApplicationName(), background);
    window->setUsingNativeTitleBar(true);
    window->setContentOwned(new MainContentComponent(*processor), true);
    window->centreWithSize(window->getWidth(), window->getHeight());
    window->addToDesktop();
#if !JUCE_WINDOWS
    // Linux desktops show it in the title bar and the task switcher; Windows takes the program's own icons.
    const auto icon = Products::ZEPH::FactoryCatalogue::resource("AppIcon_png");
    if (auto* peer = window->getPeer())
        peer->setIcon(juce::ImageFileFormat::loadFrom(icon.getData(), icon.getSize()));
#endif
    window->setVisible(true);
    mainWindow = std::move(window);
}

void ZEPHApplication::shutdown()
{
    tearDown();
}

void ZEPHApplication::tearDown()
{
    if (mainWindow != nullptr)
    {
        // Off the desktop before the panel's look-and-feel goes: a window on the desktop answers a change of
        // look-and-feel by recreating its native window, which must not happen while it is being destroyed.
        mainWindow->removeFromDesktop();
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    }
    mainWindow.reset();

    // Without audio no more replies reach a running upload, so its bounded waits run out and it ends; told first
    // that the program is closing, it says so rather than blaming the device.
    if (processor != nullptr)
        processor->stopUpload();
    engine.reset();
    if (processor != nullptr)
        processor->waitForTransfersToEnd();
    processor.reset();
    singleInstance.reset();
}

} // namespace Quorvel::ZEPH::Standalone
