#pragma once

#include "LambdaComponent.h"

#include <functional>

namespace Quorvel::Brisk
{

/** A button that draws and reacts only through callables its owner fills in; otherwise a plain JUCE button. */
class LambdaButton : public juce::Button
{
public:
    /** Draws the button; the painter asks the button for its state. */
    using Painter = std::function<void(LambdaButton*, juce::Graphics&)>;

    explicit LambdaButton(const juce::String& buttonName);

    Painter paintFunction;
    std::function<void(LambdaButton*)> clickedFunction;
    std::function<void(LambdaButton*)> stateChangedFunction;
    std::function<void(LambdaButton*)> visibilityChangedFunction;
    std::function<bool(LambdaButton*, int, int)> hitTestFunction;
    std::function<void(LambdaButton*)> enablementChangedFunction;

    /** Auxiliary objects that live as long as the button. */
    juce::OwnedArray<OwnedObject> ownedObjects;

    /** When false, presses and releases of the right mouse button are ignored. */
    bool rightClickEnabled = true;

    void paintButton(juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void clicked() override;
    void buttonStateChanged() override;
    void visibilityChanged() override;
    void enablementChanged() override;
    bool hitTest(int x, int y) override;
    void colourChanged() override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

private:
    [[nodiscard]] bool ignores(const juce::MouseEvent& e) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LambdaButton)
};

/** The shared painter of text buttons: a rounded border and centred text, styled by component properties. */
[[nodiscard]] const LambdaButton::Painter& borderedButtonPainter();

/** Installs the bordered painter on button and writes its property defaults, ID and texts. */
void configureBorderedButton(LambdaButton& button, const juce::String& componentId, const juce::String& onText,
                             const juce::String& offText = {});

/** Changes the text of a bordered button, on and off alike. */
void setBorderedButtonText(LambdaButton& button, const juce::String& text);

/** The text a bordered button shows now. */
[[nodiscard]] juce::String borderedButtonText(const LambdaButton& button);

} // namespace Quorvel::Brisk
