#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Look of the preset box and its menu: a transparent box over the face with its text in the
    embedded bold font, and a black pop-up menu with dark-turquoise item text. */
class PresetLookAndFeel : public juce::LookAndFeel_V4
{
public:
    PresetLookAndFeel();
    ~PresetLookAndFeel() override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;

    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                            bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;

    /** The embedded font (menu_font_otf) at the default height of 14; a fresh typeface each call. */
    juce::Font getComboBoxFont (juce::ComboBox&) override;

    static constexpr juce::uint32 itemTextColour = 0xff00ced1; // dark turquoise
    static constexpr juce::uint32 menuBackgroundColour = 0xff3e4042;

    float cornerSize = 0.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetLookAndFeel)
};
