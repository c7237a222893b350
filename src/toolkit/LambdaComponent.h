/*
 * Declares a component whose behaviour is assembled from outside instead of by subclassing, and
 * the base type for helper objects tied to its lifetime. JUCE calls the overrides, and each looks
 * up its callable at that moment, so callables may be set or cleared between events. None should
 * be replaced from within its own call, since that would destroy it while it runs.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Quorvel::Brisk
{

/** Base of the auxiliary objects a Lambda widget may own. */
class OwnedObject
{
public:
    // Virtual because OwnedArray deletes its elements through this base type; derived helpers rely
    // on it for their own cleanup.
    virtual ~OwnedObject() = default;
};

/** A component whose every reaction is a callable filled in by its owner; with none set it does nothing. */
class LambdaComponent : public juce::Component
{
public:
    LambdaComponent() = default;

    // The component is passed in, so a callable needn't capture it; whatever else it captures by
    // reference must outlive the component.
    std::function<void(LambdaComponent*, juce::Graphics&)> paintFunction;
    std::function<void(LambdaComponent*, juce::Graphics&)> paintOverChildrenFunction;
    std::function<void(LambdaComponent*)> resizedFunction;
    std::function<void(LambdaComponent*, const juce::MouseEvent&)> mouseMoveFunction, mouseEnterFunction,
        mouseExitFunction, mouseDownFunction, mouseDragFunction, mouseUpFunction, mouseDoubleClickFunction;
    std::function<void(LambdaComponent*, const juce::MouseEvent&, const juce::MouseWheelDetails&)> mouseWheelFunction;
    // The result says whether the key was used; false lets it travel on to the parent.
    std::function<bool(LambdaComponent*, const juce::KeyPress&)> keyPressedFunction;
    std::function<bool(LambdaComponent*, bool)> keyStateChangedFunction;
    std::function<void(LambdaComponent*, const juce::ModifierKeys&)> modifierKeysChangedFunction;
    std::function<void(LambdaComponent*)> visibilityChangedFunction;
    // Receives x and y relative to this component's top left corner; false makes the point count
    // as outside, so the mouse falls through to what lies behind.
    std::function<bool(LambdaComponent*, int, int)> hitTestFunction;
    std::function<void(LambdaComponent*)> enablementChangedFunction;

    /** Auxiliary objects that live as long as the component. */
    juce::OwnedArray<OwnedObject> ownedObjects;

    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    bool keyPressed(const juce::KeyPress& key) override;
    bool keyStateChanged(bool isKeyDown) override;
    void modifierKeysChanged(const juce::ModifierKeys& modifiers) override;
    void visibilityChanged() override;
    bool hitTest(int x, int y) override;
    void enablementChanged() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LambdaComponent)
};

} // namespace Quorvel::Brisk
