#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorvel::Products::ZEPH
{

/** The program's look: the dark grey and orange palette, the embedded fonts, rounded combo boxes with a chevron. */
class CustomLookAndFeel : public juce::LookAndFeel_V4
{
public:
    CustomLookAndFeel();

    /** The embedded resource that a typeface name maps to. */
    [[nodiscard]] static const char* resourceForTypeface(const juce::String& typefaceName);

    juce::Typeface::Ptr getTypefaceForFont(const juce::Font& font) override;
    void drawTextEditorOutline(juce::Graphics&, int, int, juce::TextEditor&) override {}
    juce::Font getPopupMenuFont() override;
    void drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                      int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont(juce::ComboBox& box) override;
    void positionComboBoxText(juce::ComboBox& box, juce::Label& label) override;
    void drawLabel(juce::Graphics& g, juce::Label& label) override;
    juce::Label* createSliderTextBox(juce::Slider& slider) override;
    /** JUCE's own box draws its sign from above the box's top edge, cut off and under the title: this one draws it
        whole in the text's left margin, in the accent. */
    void drawAlertBox(juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                      juce::TextLayout& textLayout) override;

    /** The sign of a question or warning box of that type, as drawAlertBox places it: within the left margin the
        box leaves for it, below its top edge. */
    [[nodiscard]] static juce::Path alertSign(juce::MessageBoxIconType type);

    /** The chevron drawComboBox strokes for a box of that size (empty with "NoArrow"). */
    [[nodiscard]] static juce::Path comboBoxArrow(const juce::ComboBox& box, int width, int height);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CustomLookAndFeel)
};

} // namespace Quorvel::Products::ZEPH
