/*
 * Forwards a JUCE button's events to the callables its owner set, and supplies a ready-made
 * painter for bordered text buttons. That painter keeps no state of its own: it reads texts,
 * colours and sizes from the component's properties each time it draws. configureBorderedButton
 * writes those properties and must run before the first paint, while later text changes go through
 * setBorderedButtonText, which also asks for a repaint.
 */
#include "LambdaButton.h"

#include "Palette.h"

namespace Quorvel::Brisk
{

LambdaButton::LambdaButton(const juce::String& buttonName)
    : juce::Button(buttonName)
{
}

void LambdaButton::paintButton(juce::Graphics& g, bool, bool)
{
    if (paintFunction)
        paintFunction(this, g);
}

void LambdaButton::clicked()
{
    if (clickedFunction)
        clickedFunction(this);
}

void LambdaButton::buttonStateChanged()
{
    if (stateChangedFunction)
        stateChangedFunction(this);
}

void LambdaButton::visibilityChanged()
{
    // The base class handles the change first, so the callable sees a button whose own state is
    // already up to date.
    juce::Button::visibilityChanged();
    if (visibilityChangedFunction)
        visibilityChangedFunction(this);
}

void LambdaButton::enablementChanged()
{
    juce::Button::enablementChanged();
    if (enablementChangedFunction)
        enablementChangedFunction(this);
}

bool LambdaButton::hitTest(int x, int y)
{
    // Without a callable the plain component test decides, not a refusal, so the button stays
    // clickable.
    return hitTestFunction ? hitTestFunction(this, x, y) : juce::Component::hitTest(x, y);
}

void LambdaButton::colourChanged()
{
    repaint();
}

// Both mouseDown and mouseUp ask this, so an ignored right press never reaches the base class and
// can't start a click.
bool LambdaButton::ignores(const juce::MouseEvent& e) const
{
    return !rightClickEnabled && e.mods.isRightButtonDown();
}

void LambdaButton::mouseDown(const juce::MouseEvent& e)
{
    if (!ignores(e))
        juce::Button::mouseDown(e);
}

void LambdaButton::mouseUp(const juce::MouseEvent& e)
{
    if (!ignores(e))
        juce::Button::mouseUp(e);
}

namespace
{

// Expects the hexadecimal ARGB text that Colour::toString writes, such as "ffec6e25"; a missing
// property reads as 0, which is fully transparent.
juce::Colour colourProperty(const juce::Component& c, const char* key)
{
    return juce::Colour(static_cast<juce::uint32>(c.getProperties()[key].toString().getHexValue32()));
}

float numberProperty(const juce::Component& c, const char* key)
{
    return static_cast<float>(static_cast<double>(c.getProperties().getWithDefault(key, 0.0)));
}

void paintBorderedButton(LambdaButton* button, juce::Graphics& g)
{
    const auto& b = *button;
    const float w = static_cast<float>(b.getWidth()), h = static_cast<float>(b.getHeight());
    const float alpha = b.isEnabled() ? 1.0f : 0.5f;
    const bool tab = static_cast<bool>(b.getProperties().getWithDefault("TabButton", false));
    // A press lights the border at once, but the text below follows the toggle state alone.
    const bool on = b.getToggleState() || b.getState() == juce::Button::buttonDown;
    const float thickness = numberProperty(b, "BorderThickness");
    const float corner = numberProperty(b, "CornerRadius");
    // A stroke is centred on its path, so the outline is inset by half the thickness. At width 100
    // and thickness 2 it runs from 1 to 99 and the stroke covers 0 to 100, with nothing clipped.
    // The jmax keeps a button smaller than its border from getting a negative size.
    const juce::Rectangle<float> outline(thickness / 2.0f, thickness / 2.0f, juce::jmax(0.0f, w - thickness),
                                         juce::jmax(0.0f, h - thickness));

    // The colour left set by either branch is also the one the text is drawn in. A tab therefore
    // sets BorderColor even when it draws no underline with it; otherwise its text would take the
    // divider's colour.
    if (tab)
    {
        g.setColour(Products::ZEPH::Palette::divider);
        g.drawRoundedRectangle(outline, corner, thickness);
        if (on)
        {
            g.setColour(colourProperty(b, "BorderOnColor"));
            g.drawLine(1.0f, h - 2.0f, w - 1.0f, h - 2.0f, 2.0f);
        }
        else
        {
            g.setColour(colourProperty(b, "BorderColor"));
        }
    }
    else
    {
        g.setColour(colourProperty(b, on ? "BorderOnColor" : "BorderColor").withMultipliedAlpha(alpha));
        g.drawRoundedRectangle(outline, corner, thickness);
    }

    juce::Font font(b.getProperties()["FontFace"].toString(), "Regular", 12.0f);
    // Replaces the height of 12 given above, so FontSize counts in points.
    font = font.withPointHeight(numberProperty(b, "FontSize"));
    g.setFont(font);

    const int offset = static_cast<int>(b.getProperties().getWithDefault("TextOffset", 0));
    // Moves the left edge by twice the offset and leaves the right edge in place, so centred text
    // shifts right by the offset: at width 100 and offset 5 the area is 10 to 100 and its centre
    // 55 instead of 50.
    const juce::Rectangle<int> area(2 * offset, 0, juce::jmax(0, b.getWidth() - 2 * offset),
                                    juce::jmax(0, b.getHeight()));
    const auto text = b.getProperties()[b.getToggleState() ? "TextOn" : "Text"].toString();
    g.drawFittedText(text, area, juce::Justification::centred, 1, 1.0f);
}

} // namespace

const LambdaButton::Painter& borderedButtonPainter()
{
    static const LambdaButton::Painter painter = paintBorderedButton;
    return painter;
}

void configureBorderedButton(LambdaButton& button, const juce::String& componentId, const juce::String& onText,
                             const juce::String& offText)
{
    button.paintFunction = borderedButtonPainter();
    // Only marks the button for painting later, so the properties set below are in place when the
    // painter runs.
    button.repaint();
    auto& properties = button.getProperties();
    properties.set("TextOn", onText);
    // Without an off text, both states show the on text.
    properties.set("Text", offText.isNotEmpty() ? offText : onText);
    properties.set("CornerRadius", 3);
    properties.set("FontSize", 13);
    properties.set("BorderThickness", 2);
    properties.set("BorderOnColor", Products::ZEPH::Palette::accent.toString());
    properties.set("BorderColor", Products::ZEPH::Palette::lines.toString());
    button.setComponentID(componentId);
    button.setWantsKeyboardFocus(false);
}

void setBorderedButtonText(LambdaButton& button, const juce::String& text)
{
    // Both keys are written because the painter picks one by toggle state; setting a property
    // doesn't redraw by itself.
    button.getProperties().set("TextOn", text);
    button.getProperties().set("Text", text);
    button.repaint();
}

juce::String borderedButtonText(const LambdaButton& button)
{
    return button.getProperties()[button.getToggleState() ? "TextOn" : "Text"].toString();
}

} // namespace Quorvel::Brisk
