/*
 * Exercises the lambda-driven widgets and the bordered button painter without opening a window.
 * Painting is checked by drawing a component into a transparent image and reading single pixels
 * back, and input by calling the handlers directly with made-up events. The painter takes its
 * settings from the button's properties, so several tests first call configureBorderedButton and
 * then override a property to isolate one effect.
 */
#include <toolkit/LambdaButton.h>
#include <toolkit/LambdaComponent.h>

#include <gtest/gtest.h>

using Quorvel::Brisk::LambdaButton;
using Quorvel::Brisk::LambdaComponent;

namespace
{

// The image starts fully transparent, so a pixel with alpha above zero was painted by the
// component. The component needs a size first, since the image takes its width and height.
juce::Image render(juce::Component& component)
{
    juce::Image image(juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g(image);
    component.paintEntireComponent(g, false);
    return image;
}

// Looks at alpha alone: an opaque black pixel counts as painted, a fully transparent one of
// whatever colour does not.
bool isBlank(const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getAlpha() != 0)
                return false;
    return true;
}

// Builds a single click at (5, 5), without dragging, whose target and originator are both the
// given component. The point lies inside the 20 x 20 button that uses it.
juce::MouseEvent mouseEvent(juce::Component& c, juce::ModifierKeys mods)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    return juce::MouseEvent(source, {5.0f, 5.0f}, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                            juce::Time::getCurrentTime(), {5.0f, 5.0f}, juce::Time::getCurrentTime(), 1, false);
}

/** Records the rectangle and text the bordered painter draws, by painting into an image and reading it back. */
struct Painted
{
    juce::Colour outline;
    bool anything = false;
};

Painted paintButton(LambdaButton& button)
{
    Painted result;
    const auto image = render(button);
    result.anything = !isBlank(image);
    // Samples the middle of the second row, which the default two-pixel border covers: (50, 1) for
    // a button 100 wide.
    result.outline = image.getPixelAt(button.getWidth() / 2, 1);
    return result;
}

} // namespace

// Unset callables must fall back to harmless answers: nothing drawn and keys not consumed, yet
// hitTest still accepts the point, so the component keeps receiving the mouse.
TEST(LambdaWidgets, WithoutCallablesTheyPaintAndReactToNothing)
{
    LambdaComponent component;
    component.setSize(40, 20);
    EXPECT_TRUE(isBlank(render(component)));
    EXPECT_FALSE(component.keyPressed(juce::KeyPress('a')));
    EXPECT_FALSE(component.keyStateChanged(true));
    EXPECT_TRUE(component.hitTest(1, 1));

    LambdaButton button("b");
    button.setSize(40, 20);
    EXPECT_TRUE(isBlank(render(button)));
}

TEST(LambdaWidgets, CallablesReceiveTheWidget)
{
    LambdaComponent component;
    component.setSize(10, 10);
    LambdaComponent* seen = nullptr;
    component.paintFunction = [&](LambdaComponent* c, juce::Graphics& g)
    {
        seen = c;
        g.fillAll(juce::Colours::red);
    };
    // Splits the 10-pixel width in two, so the points at x = 2 and x = 7 below give opposite
    // answers and show that the callable decides.
    component.hitTestFunction = [](LambdaComponent*, int x, int)
    {
        return x < 5;
    };
    component.keyPressedFunction = [](LambdaComponent*, const juce::KeyPress&)
    {
        return true;
    };
    EXPECT_FALSE(isBlank(render(component)));
    EXPECT_EQ(seen, &component);
    EXPECT_TRUE(component.hitTest(2, 2));
    EXPECT_FALSE(component.hitTest(7, 2));
    EXPECT_TRUE(component.keyPressed(juce::KeyPress('a')));
}

TEST(LambdaWidgets, RightClicksCanBeIgnored)
{
    for (const bool enabled : {true, false})
    {
        LambdaButton button("b");
        button.setSize(20, 20);
        // A JUCE button goes down only while it is visible and enabled, so the enabled case
        // depends on this.
        button.setVisible(true);
        button.rightClickEnabled = enabled;
        const juce::ModifierKeys right(juce::ModifierKeys::rightButtonModifier);
        // Calling the handler directly avoids the need for a window. The button must go down
        // exactly when rightClickEnabled is set.
        button.mouseDown(mouseEvent(button, right));
        EXPECT_EQ(button.getState() == juce::Button::buttonDown, enabled);
    }
}

// With one text, both toggle states show it; with two, the first belongs to the on state and the
// second to the off state.
TEST(BorderedButton, ConfigureGivesItsTextsItsIdAndATwoPixelBorder)
{
    using Quorvel::Brisk::borderedButtonText;
    LambdaButton button("close");
    Quorvel::Brisk::configureBorderedButton(button, "close", "Close");
    EXPECT_EQ(borderedButtonText(button), "Close");
    button.setToggleState(true, juce::dontSendNotification);
    EXPECT_EQ(borderedButtonText(button), "Close");
    EXPECT_EQ(button.getComponentID(), "close");
    EXPECT_FALSE(button.getWantsKeyboardFocus());
    // The painter's inputs that no rendering here can tell apart; PainterColours checks the colours it draws.
    EXPECT_EQ(static_cast<int>(button.getProperties()["CornerRadius"]), 3);
    EXPECT_EQ(static_cast<int>(button.getProperties()["FontSize"]), 13);

    // Two rows of border along the top edge, and the third row inside it.
    button.setToggleState(false, juce::dontSendNotification);
    button.setSize(100, 25);
    // Column 50 is far from the rounded corners, so the rows read here are plain border. Row 2
    // being transparent also shows that the painter fills no background there.
    const auto image = render(button);
    EXPECT_EQ(image.getPixelAt(50, 0).getAlpha(), 255);
    EXPECT_EQ(image.getPixelAt(50, 1).getAlpha(), 255);
    EXPECT_EQ(image.getPixelAt(50, 2).getAlpha(), 0);

    LambdaButton toggle("t");
    Quorvel::Brisk::configureBorderedButton(toggle, "t", "On", "Off");
    EXPECT_EQ(borderedButtonText(toggle), "Off");
    toggle.setToggleState(true, juce::dontSendNotification);
    EXPECT_EQ(borderedButtonText(toggle), "On");
}

// Covers off, on and disabled. The disabled colour is the off colour at alpha 0x80, about half.
TEST(BorderedButton, PainterColours)
{
    struct Case
    {
        bool enabled, on;
        juce::uint32 expected;
    };
    const Case cases[] = {
        {true, false, 0xff5e5e5d},
        {true, true, 0xffec6e25},
        {false, false, 0x805e5e5d},
    };
    for (const auto& c : cases)
    {
        LambdaButton button("b");
        Quorvel::Brisk::configureBorderedButton(button, "b", "Text");
        // Square corners keep the outline straight for the pixel that paintButton samples.
        button.getProperties().set("CornerRadius", 0);
        button.setSize(100, 25);
        button.setEnabled(c.enabled);
        button.setToggleState(c.on, juce::dontSendNotification);
        const auto painted = paintButton(button).outline;
        const juce::Colour expected(c.expected);
        EXPECT_EQ(painted.getAlpha(), expected.getAlpha()) << c.enabled << c.on;
        // ARGB images hold premultiplied colour, so reading a half-transparent pixel back loses
        // precision: red 94 at alpha 128 is stored as about 47 and returns as 93 or 94. Alpha
        // itself is stored directly and is compared exactly.
        EXPECT_NEAR(painted.getRed(), expected.getRed(), 3);
        EXPECT_NEAR(painted.getGreen(), expected.getGreen(), 3);
        EXPECT_NEAR(painted.getBlue(), expected.getBlue(), 3);
    }
}

TEST(BorderedButton, TabButtonDrawsABlackOutlineAndAnUnderlineWhenOn)
{
    LambdaButton tab("tab");
    Quorvel::Brisk::configureBorderedButton(tab, "tab", "MIDI");
    tab.getProperties().set("TabButton", true);
    tab.getProperties().set("CornerRadius", 0);
    tab.setSize(100, 30);
    EXPECT_EQ(render(tab).getPixelAt(50, 1).getARGB(), 0xff000000u);
    // Row 28 is the last but one of 30. Each render starts from a new image, so the off and on
    // results cannot mix.
    EXPECT_NE(render(tab).getPixelAt(50, 28).getARGB(), 0xffec6e25u);
    tab.setToggleState(true, juce::dontSendNotification);
    EXPECT_EQ(render(tab).getPixelAt(50, 28).getARGB(), 0xffec6e25u);
}

TEST(BorderedButton, TextOffsetShiftsTheTextRight)
{
    // Returns the mean x of the clearly painted pixels. The border is switched off so that the
    // letter alone is measured, and the alpha threshold skips its faint smoothed edges. If nothing
    // is drawn the result is -1, and the comparison below fails whether one or both renderings are
    // empty.
    auto textCentre = [](int offset)
    {
        LambdaButton button("b");
        Quorvel::Brisk::configureBorderedButton(button, "b", "I");
        button.getProperties().set("BorderThickness", 0);
        button.getProperties().set("FontSize", 20);
        // Offset 0 leaves the property unset, so the reference is the painter's default position.
        if (offset != 0)
            button.getProperties().set("TextOffset", offset);
        button.setSize(100, 30);
        const auto image = render(button);
        int sum = 0, count = 0;
        for (int x = 0; x < 100; ++x)
            for (int y = 0; y < 30; ++y)
                if (image.getPixelAt(x, y).getAlpha() > 128)
                    sum += x, ++count;
        return count > 0 ? static_cast<double>(sum) / count : -1.0;
    };
    // Comparing two renderings cancels the letter's own position. One pixel of tolerance allows
    // for edge smoothing.
    EXPECT_NEAR(textCentre(5) - textCentre(0), 5.0, 1.0);
}
