#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorvel::ZEPH::Standalone
{

/** Owns the main window; the application hands the processor hooks to its size, which the settings file keeps. */
class ZEPHAppWindowContainer
{
public:
    ZEPHAppWindowContainer() = default;
    virtual ~ZEPHAppWindowContainer() = default;

    /** The window height stored in the settings file; this application stores 0. */
    [[nodiscard]] virtual int getReportedWindowHeight() const { return 0; }
    /** The window width stored in the settings file; this application stores 0. */
    [[nodiscard]] virtual int getReportedWindowWidth() const { return 0; }

    /** Resizes the main window, keeping its top-left corner. */
    virtual void setMainWindowSize(int width, int height)
    {
        if (mainWindow != nullptr)
            mainWindow->setBounds(mainWindow->getX(), mainWindow->getY(), width, height);
    }

    /** The one top-level window. */
    std::unique_ptr<juce::DocumentWindow> mainWindow;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZEPHAppWindowContainer)
};

} // namespace Quorvel::ZEPH::Standalone
