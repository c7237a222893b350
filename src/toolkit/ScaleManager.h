#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorvel::Brisk
{

/**
    Fits a panel designed at a fixed size to its window: constrains the window (aspect ratio, size range, room on
    the screen) and scales the panel with a transform whenever the window's content area changes size.
*/
class ScaleManager : public juce::ComponentListener, public juce::ComponentBoundsConstrainer
{
public:
    /** Told about resizing and new scales. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void resizeStarted() {}
        virtual void resizeEnded() = 0;
        virtual void scaleChanged(float, float) {}
    };

    ScaleManager() = default;
    ~ScaleManager() override;

    /** Watches component (the window's content); null does nothing. */
    void setComponent(juce::Component* component);
    /** Recomputes the window's limits from the design size, the scale range, the frame and the display. */
    void updateConstraints();

    void setDesignSize(int width, int height) noexcept { designWidth = width, designHeight = height; }
    void setScaleRange(float minimum, float maximum) noexcept { minScale = minimum, maxScale = maximum; }
    void setMinScale(float minimum) noexcept { minScale = minimum; }
    void setMaxScale(float maximum) noexcept { maxScale = maximum; }
    void setScreenMargin(int pixels) noexcept { screenMargin = pixels; }
    void addListener(Listener* listener) { listeners.addIfNotAlreadyThere(listener); }
    void removeListener(Listener* listener) { listeners.removeFirstMatchingValue(listener); }

    [[nodiscard]] float getScaleX() const noexcept { return scaleX; }
    [[nodiscard]] float getScaleY() const noexcept { return scaleY; }
    [[nodiscard]] int getDesignWidth() const noexcept { return designWidth; }
    [[nodiscard]] int getDesignHeight() const noexcept { return designHeight; }

    /** The component that receives the transform (the panel); not owned. */
    juce::Component* scaledContent = nullptr;

    /** Fits the content to an area of that size: sets its transform and tells the listeners. */
    void fitContentTo(int width, int height);
    /** Applies the constraints to a display height (user area), as for the display holding the window. */
    void constrainToDisplayHeight(int availableHeight, const juce::BorderSize<int>& frame);

    void componentParentHierarchyChanged(juce::Component& component) override;
    void componentMovedOrResized(juce::Component& component, bool wasMoved, bool wasResized) override;
    void componentBeingDeleted(juce::Component& component) override;
    void checkBounds(juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                     const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                     bool isStretchingBottom, bool isStretchingRight) override;
    void resizeStart() override;
    void resizeEnd() override;

private:
    juce::Array<Listener*> listeners;
    float scaleX = 1.0f, scaleY = 1.0f;
    double aspectTolerance = 0.1;
    juce::Component* watchedComponent = nullptr;
    int designWidth = 1, designHeight = 1;
    int screenMargin = 100;
    float minScale = 1.0f, maxScale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ScaleManager)
};

} // namespace Quorvel::Brisk
