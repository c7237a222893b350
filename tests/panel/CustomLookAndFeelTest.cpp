/*
 * Checks how the look and feel picks fonts, draws the combo box arrow, places the box's text and
 * filters what is typed into a slider's text box. Font resources and arrow shapes come from static
 * functions, the rest from an instance that is handed real JUCE objects. Combo boxes select their
 * variant through boolean properties and the component ID, so the tables set those and compare
 * exact geometry.
 */
#include <panel/CustomLookAndFeel.h>

#include <gtest/gtest.h>

using Quorvel::Products::ZEPH::CustomLookAndFeel;

TEST(CustomLookAndFeel, TypefaceNamesMapToEmbeddedFonts)
{
    // The match is exact and case-sensitive: "robotobold" misses "RobotoBold" and gets
    // RobotoMedium_ttf, as any unknown name here does.
    const std::pair<const char*, const char*> cases[] = {
        {"RobotoBold", "RobotoBold_ttf"},
        {"RobotoThin", "RobotoThin_ttf"},
        {"ElectrolizeRegular", "ElectrolizeRegular_ttf"},
        {"RobotoRegular", "RobotoRegular_ttf"},
        {"RobotoLight", "RobotoMedium_ttf"},
        {"Arial", "RobotoMedium_ttf"},
        {"robotobold", "RobotoMedium_ttf"},
        {"<Sans-Serif>", "RobotoMedium_ttf"},
    };
    for (const auto& [name, resource] : cases)
        EXPECT_STREQ(CustomLookAndFeel::resourceForTypeface(name), resource) << name;

    CustomLookAndFeel lookAndFeel;
    const auto medium = lookAndFeel.getTypefaceForFont(juce::Font("Arial", 12.0f, juce::Font::plain));
    ASSERT_NE(medium, nullptr);
    EXPECT_EQ(medium->getName(), "Roboto");
    EXPECT_EQ(medium->getStyle(), "Medium");
    const auto electrolize = lookAndFeel.getTypefaceForFont(juce::Font("ElectrolizeRegular", 12.0f, 0));
    ASSERT_NE(electrolize, nullptr);
    EXPECT_EQ(electrolize->getName(), "Electrolize");
}

TEST(CustomLookAndFeel, ComboBoxArrowVariants)
{
    struct Case
    {
        std::vector<const char*> flags;
        int subpaths; // 0 = no arrow
        juce::Rectangle<float> bounds;
    };
    // The box is 100 by 25, and 12 is half its height, rounded down. The plain arrow therefore
    // starts at x = 100 - 23 + 3 = 80 and y = 10. DoubleArrow wins over SmallArrow, and NoArrow
    // wins over DoubleArrow.
    const Case cases[] = {
        {{}, 1, {100 - 23 + 3, 12 - 2, 10, 5}},
        {{"SmallArrow"}, 1, {100 - 13 + 3, 12 - 1, 4, 3}},
        {{"DoubleArrow"}, 2, {100 - 13 + 3, 12 - 5, 4, 10}},
        {{"SmallArrow", "DoubleArrow"}, 2, {100 - 13 + 3, 12 - 5, 4, 10}},
        {{"NoArrow", "DoubleArrow"}, 0, {}},
    };
    for (const auto& c : cases)
    {
        juce::ComboBox box;
        for (auto* f : c.flags)
            box.getProperties().set(f, true);
        const auto path = CustomLookAndFeel::comboBoxArrow(box, 100, 25);
        int subpaths = 0;
        for (juce::Path::Iterator i(path); i.next();)
            subpaths += i.elementType == juce::Path::Iterator::startNewSubPath ? 1 : 0;
        EXPECT_EQ(subpaths, c.subpaths);
        if (c.subpaths > 0)
            EXPECT_EQ(path.getBounds(), c.bounds);
    }
}

TEST(CustomLookAndFeel, ComboBoxTextPositionsAndFonts)
{
    CustomLookAndFeel lookAndFeel;
    struct Case
    {
        const char* id;
        const char* flag;
        juce::Rectangle<int> bounds;
        // A negative height marks the case that checks centred text instead of the font.
        float fontHeight;
    };
    // For a box of 200 by 28, the text is 200 - 30 = 170 wide, or 200 - 13 = 187 with either arrow
    // flag, and 28 - 2 = 26 high.
    const Case cases[] = {
        {"list", nullptr, {1, 1, 170, 26}, 15.0f},
        {"list", "SmallArrow", {1, 1, 187, 26}, 13.0f},
        {"list", "DoubleArrow", {1, 1, 187, 26}, 15.0f},
        {"PresetSelector", nullptr, {11, 1, 170, 26}, -1.0f},
    };
    for (const auto& c : cases)
    {
        juce::ComboBox box;
        box.setComponentID(c.id);
        box.setSize(200, 28);
        if (c.flag != nullptr)
            box.getProperties().set(c.flag, true);
        juce::Label label;
        lookAndFeel.positionComboBoxText(box, label);
        EXPECT_EQ(label.getBounds(), c.bounds) << c.id << " " << (c.flag ? c.flag : "");
        if (c.fontHeight > 0)
            EXPECT_FLOAT_EQ(label.getFont().getHeight(), c.fontHeight);
        else
            EXPECT_EQ(label.getJustificationType(), juce::Justification::centred);
    }
}

TEST(CustomLookAndFeel, SliderTextBoxAcceptsThreeDigits)
{
    CustomLookAndFeel lookAndFeel;
    juce::Slider slider(juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight);
    std::unique_ptr<juce::Label> label(lookAndFeel.createSliderTextBox(slider));
    label->setEditable(true);
    label->setSize(60, 20);
    // The label has no text editor until this call, so the lookup below would return null without
    // it.
    label->showEditor();
    auto* editor = label->getCurrentTextEditor();
    ASSERT_NE(editor, nullptr);

    const std::pair<const char*, const char*> cases[] = {{"127", "127"}, {"1275", "127"}, {"12a", "12"}};
    for (const auto& [typed, kept] : cases)
    {
        editor->clear();
        // Text has to go in at the caret because JUCE runs the input filter there, while setText
        // bypasses it.
        editor->insertTextAtCaret(typed);
        EXPECT_EQ(editor->getText(), kept) << typed;
    }
    EXPECT_EQ(editor->findColour(juce::TextEditor::textColourId).getARGB(), 0xffec6e25u);
}
