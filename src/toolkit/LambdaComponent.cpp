/*
 * Passes each component event to the callable set for it, with the component as first argument.
 * What happens without a callable differs: painting, resizing and plain mouse events end here,
 * wheel moves and modifier changes go on towards the parent, and key events are reported as
 * unused.
 */
#include "LambdaComponent.h"

namespace Quorvel::Brisk
{

void LambdaComponent::paint(juce::Graphics& g)
{
    if (paintFunction)
        paintFunction(this, g);
}

void LambdaComponent::paintOverChildren(juce::Graphics& g)
{
    if (paintOverChildrenFunction)
        paintOverChildrenFunction(this, g);
}

void LambdaComponent::resized()
{
    if (resizedFunction)
        resizedFunction(this);
}

// Defines one mouse handler that calls its member if set. The member must take the component and
// the event, so the wheel handler, with its extra argument, is written out below.
#define KITRESTORE_MOUSE_HANDLER(method, member)                                                                       \
    void LambdaComponent::method(const juce::MouseEvent& e)                                                            \
    {                                                                                                                  \
        if (member)                                                                                                    \
            member(this, e);                                                                                           \
    }

KITRESTORE_MOUSE_HANDLER(mouseMove, mouseMoveFunction)
KITRESTORE_MOUSE_HANDLER(mouseEnter, mouseEnterFunction)
KITRESTORE_MOUSE_HANDLER(mouseExit, mouseExitFunction)
KITRESTORE_MOUSE_HANDLER(mouseDown, mouseDownFunction)
KITRESTORE_MOUSE_HANDLER(mouseDrag, mouseDragFunction)
KITRESTORE_MOUSE_HANDLER(mouseUp, mouseUpFunction)
KITRESTORE_MOUSE_HANDLER(mouseDoubleClick, mouseDoubleClickFunction)

#undef KITRESTORE_MOUSE_HANDLER

void LambdaComponent::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The base implementation hands the wheel to the parent, so a scrolling container still moves
    // when the pointer is over this component.
    if (mouseWheelFunction)
        mouseWheelFunction(this, e, wheel);
    else
        juce::Component::mouseWheelMove(e, wheel);
}

bool LambdaComponent::keyPressed(const juce::KeyPress& key)
{
    // False tells JUCE that the key wasn't used, so it's offered to the parent next; a callable
    // returns true to keep it.
    return keyPressedFunction ? keyPressedFunction(this, key) : false;
}

bool LambdaComponent::keyStateChanged(bool isKeyDown)
{
    return keyStateChangedFunction ? keyStateChangedFunction(this, isKeyDown) : false;
}

void LambdaComponent::modifierKeysChanged(const juce::ModifierKeys& modifiers)
{
    // A callable that is set ends the trip here: the parent hears of the change only if the
    // callable tells it.
    if (modifierKeysChangedFunction)
        modifierKeysChangedFunction(this, modifiers);
    else if (auto* parent = getParentComponent())
        parent->modifierKeysChanged(modifiers);
}

void LambdaComponent::visibilityChanged()
{
    if (visibilityChangedFunction)
        visibilityChangedFunction(this);
}

bool LambdaComponent::hitTest(int x, int y)
{
    // The callable replaces the default test altogether, including its handling of clicks meant
    // for children.
    return hitTestFunction ? hitTestFunction(this, x, y) : juce::Component::hitTest(x, y);
}

void LambdaComponent::enablementChanged()
{
    if (enablementChangedFunction)
        enablementChangedFunction(this);
}

} // namespace Quorvel::Brisk
