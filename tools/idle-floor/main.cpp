// An empty window of the application's size and nothing else: what JUCE's own window costs at rest on this display
// (its blank timer runs at the display's rate, 100 Hz where the display names none), the floor under the window's
// idle figure in the upload benchmark.

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{

class IdleFloor final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Kitrestore"; }
    const juce::String getApplicationVersion() override { return KITRESTORE_VERSION; }

    void initialise(const juce::String&) override
    {
        window = std::make_unique<juce::DocumentWindow>("Kitrestore", juce::Colours::black,
                                                        juce::DocumentWindow::closeButton);
        window->setUsingNativeTitleBar(true);
        window->setSize(400, 200);
        window->setVisible(true);
    }

    void shutdown() override { window.reset(); }

private:
    std::unique_ptr<juce::DocumentWindow> window;
};

} // namespace

START_JUCE_APPLICATION(IdleFloor)
