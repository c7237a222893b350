/*
 * Gives JUCE's widgets the program's colours, embedded fonts and own drawing. JUCE calls the
 * overrides when it lays out or paints a component. Combo boxes choose their variant through
 * component properties such as "SmallArrow" and through their component ID; the arrow, the font
 * and the text position are worked out from these separately, so a new variant has to be handled
 * in each place. The static helpers build paths or names without painting, and the drawing
 * overrides stroke or fill what they return.
 */
#include "CustomLookAndFeel.h"

#include <toolkit/Palette.h>

#include <ZEPHResources.h>

namespace Quorvel::Products::ZEPH
{
namespace
{
// A property that was never set reads as false, so a box without flags gets the standard look.
bool flag(const juce::Component& c, const char* key)
{
    return static_cast<bool>(c.getProperties().getWithDefault(key, false));
}

// Goes by the component ID, not by a property; a box with this ID gets its own font, text offset
// and centring.
bool isPresetSelector(const juce::Component& c)
{
    return c.getComponentID() == "PresetSelector";
}

/** The left margin JUCE's alert window leaves for its sign, and where the sign sits in it. */
constexpr int alertSignMargin = 80;
// Spans x 18 to 66 and y 22 to 64. The text starts at 1 + 80 = 81, which leaves 15 pixels between
// the two.
const juce::Rectangle<float> alertSignArea{18.0f, 22.0f, 48.0f, 42.0f};
} // namespace

// Starts from JUCE's dark scheme and replaces single colours in it. A colour set on a component
// itself still wins over these.
CustomLookAndFeel::CustomLookAndFeel()
    : juce::LookAndFeel_V4(juce::LookAndFeel_V4::getDarkColourScheme())
{
    setColour(juce::PopupMenu::backgroundColourId, Palette::background);
    setColour(juce::PopupMenu::textColourId, Palette::listText);
    setColour(juce::ScrollBar::thumbColourId, Palette::scrollThumb);
    setColour(juce::TextEditor::textColourId, Palette::lines);
    setColour(juce::TextEditor::highlightedTextColourId, Palette::lines);
    setColour(juce::TextEditor::outlineColourId, Palette::lines);
    setColour(juce::TextEditor::backgroundColourId, Palette::surface);
    // The same colour as the plain outline, so focus does not change it.
    setColour(juce::TextEditor::focusedOutlineColourId, Palette::lines);
}

// The names must match exactly, case included. Any other name gets RobotoMedium, so the result is
// never null.
const char* CustomLookAndFeel::resourceForTypeface(const juce::String& name)
{
    if (name == "RobotoBold")
        return "RobotoBold_ttf";
    if (name == "RobotoThin")
        return "RobotoThin_ttf";
    if (name == "ElectrolizeRegular")
        return "ElectrolizeRegular_ttf";
    if (name == "RobotoRegular")
        return "RobotoRegular_ttf";
    return "RobotoMedium_ttf";
}

// The typeface name alone decides: a bold and a plain font of the same name get the same embedded
// file, so weight is chosen by name, as with "RobotoBold". JUCE's own lookup steps in when the
// resource is missing or no typeface can be made from it.
juce::Typeface::Ptr CustomLookAndFeel::getTypefaceForFont(const juce::Font& font)
{
    int size = 0;
    if (const auto* data = ZEPHResources::getNamedResource(resourceForTypeface(font.getTypefaceName()), size))
        if (auto typeface = juce::Typeface::createSystemTypefaceFor(data, static_cast<size_t>(size)))
            return typeface;
    return juce::LookAndFeel::getTypefaceForFont(font);
}

juce::Font CustomLookAndFeel::getPopupMenuFont()
{
    return juce::Font(15.0f);
}

// Measures x from the right edge and y from the middle. When several flags are set, "NoArrow" wins
// over "DoubleArrow", and that over "SmallArrow".
juce::Path CustomLookAndFeel::comboBoxArrow(const juce::ComboBox& box, int w, int h)
{
    juce::Path path;
    if (flag(box, "NoArrow"))
        return path;

    // Draws one open line through the points. The first is read without a check, so the list must
    // not be empty.
    auto line = [&path](std::initializer_list<juce::Point<int>> points)
    {
        auto p = points.begin();
        path.startNewSubPath(p->toFloat());
        for (++p; p != points.end(); ++p)
            path.lineTo(p->toFloat());
    };

    const int half = static_cast<int>(h * 0.5);
    if (flag(box, "DoubleArrow"))
    {
        // For a box 100 wide, x0 is 87 and the chevrons run from 90 to 94. positionComboBoxText
        // ends the label at 88 for these narrow arrows, so the two offsets of 13 belong together.
        const int x0 = w - 13;
        line({{x0 + 3, half + 2}, {x0 + 5, half + 5}, {x0 + 7, half + 2}});
        line({{x0 + 3, half - 2}, {x0 + 5, half - 5}, {x0 + 7, half - 2}});
    }
    else if (flag(box, "SmallArrow"))
    {
        const int x0 = w - 13;
        line({{x0 + 3, half - 1}, {x0 + 5, half + 2}, {x0 + 7, half - 1}});
    }
    else
    {
        // The standard chevron is wider: in a box 100 wide it runs from 80 to 90 with its tip at
        // 85, 5 pixels below its ends.
        const int x0 = w - 23, m = h / 2;
        line({{x0 + 3, m - 2}, {x0 + 8, m + 3}, {x0 + 13, m - 2}});
    }
    return path;
}

// Ignores the pressed state and the button area JUCE passes, and finds the arrow's place from the
// box's size.
void CustomLookAndFeel::drawComboBox(juce::Graphics& g, int w, int h, bool, int, int, int, int, juce::ComboBox& box)
{
    // Square corners for a box inside a property panel's choice row, rounded ones elsewhere.
    const float corner = box.findParentComponentOfClass<juce::ChoicePropertyComponent>() != nullptr ? 0.0f : 3.0f;
    g.setColour(box.findColour(juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h), corner);
    g.setColour(box.findColour(juce::ComboBox::outlineColourId));
    // The half-pixel inset keeps the one-pixel line inside the box: at a width of 100 it is
    // centred on 0.5 and 99.5. The jmax keeps a box of no size from giving a negative width.
    g.drawRoundedRectangle(0.5f, 0.5f, juce::jmax(0.0f, w - 1.0f), juce::jmax(0.0f, h - 1.0f), corner, 1.0f);

    const auto arrow = comboBoxArrow(box, w, h);
    if (arrow.isEmpty())
        return;
    // withAlpha replaces the colour's own alpha, so a transparency set in arrowColourId has no
    // effect here.
    g.setColour(box.findColour(juce::ComboBox::arrowColourId).withAlpha(box.isEnabled() ? 0.9f : 0.2f));
    g.strokePath(arrow, juce::PathStrokeType(2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

// "SmallArrow" is tested first and so overrules both the preset selector and "fontsize". That
// property is read as a point height, while the plain 13 and 15 are JUCE font heights; it is not
// looked at for the preset selector.
juce::Font CustomLookAndFeel::getComboBoxFont(juce::ComboBox& box)
{
    if (flag(box, "SmallArrow"))
        return juce::Font(13.0f);
    if (!isPresetSelector(box))
    {
        if (box.getProperties().contains("fontsize"))
            return juce::Font().withPointHeight(static_cast<float>(box.getProperties()["fontsize"]));
        return juce::Font(15.0f);
    }
    // The height of 12 is replaced at once by 18 points; the name and style are what remain of the
    // constructor's values.
    return juce::Font("RobotoRegular", 12.0f, juce::Font::plain).withPointHeight(18.0f);
}

// Leaves room for the arrow at the right. A standard box 100 wide has its label from 1 to 71,
// clear of the chevron that starts at 80. The preset selector's label is just as wide but starts
// 10 pixels further in.
void CustomLookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    const int w = box.getWidth(), h = box.getHeight();
    if (flag(box, "SmallArrow") || flag(box, "DoubleArrow"))
        label.setBounds(1, 1, w - 13, h - 2);
    else
        label.setBounds(isPresetSelector(box) ? 11 : 1, 1, w - 30, h - 2);

    if (isPresetSelector(box) && label.getJustificationType() != juce::Justification::centred)
        label.setJustificationType(juce::Justification::centred);
    label.setFont(getComboBoxFont(box));
}

// While the label is being edited the text is left out, because the editor shows it; the
// background and the outline are still drawn.
void CustomLookAndFeel::drawLabel(juce::Graphics& g, juce::Label& label)
{
    const float alpha = label.isEnabled() ? 1.0f : 0.5f;
    g.fillAll(label.findColour(juce::Label::backgroundColourId));

    if (!label.isBeingEdited())
    {
        const auto font = getLabelFont(label);
        g.setColour(label.findColour(juce::Label::textColourId).withMultipliedAlpha(alpha));
        g.setFont(font);
        const auto area = label.getBorderSize().subtractedFrom(label.getLocalBounds());
        // Allows as many lines as fit whole, and at least one: an area 40 high with a font 15 high
        // gives 2.
        g.drawFittedText(label.getText(), area, label.getJustificationType(),
                         juce::jmax(1, static_cast<int>(static_cast<float>(area.getHeight()) / font.getHeight())),
                         label.getMinimumHorizontalScale());
        // Meant for the outline drawn after the branches, which would otherwise take the text's
        // colour.
        g.setColour(label.findColour(juce::Label::outlineColourId).withMultipliedAlpha(alpha));
    }
    else if (label.isEnabled())
    {
        g.setColour(label.findColour(juce::Label::outlineColourId));
    }

    g.drawRoundedRectangle(0.5f, 0.5f, juce::jmax(0.0f, label.getWidth() - 1.0f),
                           juce::jmax(0.0f, label.getHeight() - 1.0f), 3.0f, 1.0f);
}

// The base class makes the label; this adds the look of its editor. An editor exists only during
// editing, so it has to be styled each time it is shown. The callback is stored in the label it
// captures and so cannot outlive it.
juce::Label* CustomLookAndFeel::createSliderTextBox(juce::Slider& slider)
{
    auto* label = juce::LookAndFeel_V4::createSliderTextBox(slider);
    label->onEditorShow = [label]
    {
        auto* editor = label->getCurrentTextEditor();
        if (editor == nullptr)
            return;
        const auto accent = Palette::accent;
        editor->applyColourToAllText(accent, true);
        editor->setJustification(juce::Justification::centred);
        editor->setColour(juce::TextEditor::backgroundColourId, Palette::editingBackground);
        editor->setColour(juce::TextEditor::highlightColourId, Palette::editingHighlight);
        editor->setColour(juce::TextEditor::highlightedTextColourId, accent);
        editor->setColour(juce::TextEditor::textColourId, accent);
        editor->applyFontToAllText(juce::Font("RobotoMedium", "Regular", 12.0f).withPointHeight(14.0f), true);
        // Keeps digits alone, three at most: "-1.5" would become "15". A slider with negative or
        // fractional values could not be typed into through this box.
        editor->setInputRestrictions(3, "0123456789");
    };
    return label;
}

// Builds sign and mark as one path, so that a single fill draws both.
juce::Path CustomLookAndFeel::alertSign(juce::MessageBoxIconType type)
{
    const auto area = alertSignArea;
    juce::Path sign;
    if (type == juce::MessageBoxIconType::WarningIcon)
    {
        sign.addTriangle(area.getCentreX(), area.getY(), area.getRight(), area.getBottom(), area.getX(),
                         area.getBottom());
        // Rounded before the mark is added, so that the mark keeps its sharp corners.
        sign = sign.createPathWithRoundedCorners(4.0f);
    }
    else
    {
        // A circle as wide as the area is high: 42 across, from x 21 to 63.
        sign.addEllipse(area.withSizeKeepingCentre(area.getHeight(), area.getHeight()));
    }
    // The mark cut out of the sign: a bar and a dot for a warning, the letter for the others.
    const auto mark = type == juce::MessageBoxIconType::WarningIcon ? '!'
                      : type == juce::MessageBoxIconType::InfoIcon  ? 'i'
                                                                    : '?';
    juce::GlyphArrangement glyphs;
    // The font is 42 * 0.62, about 26 high. Its box starts a fifth of the way down, at y 30.4,
    // which sets the mark in the wider part of the triangle.
    glyphs.addFittedText({area.getHeight() * 0.62f, juce::Font::bold}, juce::String::charToString(mark), area.getX(),
                         area.getY() + area.getHeight() * 0.2f, area.getWidth(), area.getHeight() * 0.75f,
                         juce::Justification::centred, 1);
    glyphs.createPath(sign);
    // With the even-odd rule, a place covered by both the sign and the mark counts as outside.
    // This makes the mark a hole; with non-zero winding it could be filled over.
    sign.setUsingNonZeroWinding(false);
    return sign;
}

void CustomLookAndFeel::drawAlertBox(juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>&,
                                     juce::TextLayout& textLayout)
{
    constexpr float cornerSize = 4.0f;
    const auto bounds = alert.getLocalBounds().toFloat();
    g.setColour(alert.findColour(juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle(bounds.reduced(1.0f), cornerSize);
    g.setColour(alert.findColour(juce::AlertWindow::outlineColourId));
    g.drawRoundedRectangle(bounds.reduced(1.0f), cornerSize, 2.0f);

    // Stays 0 for a box without an icon, whose text then starts at x 1.
    int margin = 0;
    if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
    {
        g.setColour(Palette::accent);
        g.fillPath(alertSign(alert.getAlertType()));
        margin = alertSignMargin;
    }
    // Where JUCE's own box puts the text, which the window sized for it.
    g.setColour(alert.findColour(juce::AlertWindow::textColourId));
    // The height leaves out the buttons and 20 pixels more: a box 200 high with buttons of 30
    // gives the text 150, starting at y 30.
    textLayout.draw(
        g, juce::Rectangle<float>(static_cast<float>(1 + margin), 30.0f, bounds.getWidth(),
                                  bounds.getHeight() - static_cast<float>(getAlertWindowButtonHeight()) - 20.0f));
}

} // namespace Quorvel::Products::ZEPH
