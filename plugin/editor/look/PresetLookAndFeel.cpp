/*
 * Styles the preset box and its pop-up menus. The box's outline and background are made
 * transparent, the menu background is filled in plain black, and items are laid out by hand. Each
 * item gets an inset, a column for an icon or tick, an optional submenu arrow, then the text, with
 * any shortcut text aligned to the right. The combo box text uses the embedded font obtained from
 * PictureCache, with a default font as fallback.
 */
#include "editor/look/PresetLookAndFeel.h"

#include "editor/pictures/PictureCache.h"

#include <BinaryData.h>

PresetLookAndFeel::PresetLookAndFeel()
{
    // Both colours are fully transparent, so the face's picture shows through the box.
    setColour (juce::ComboBox::outlineColourId, juce::Colour (0x00000000));
    setColour (juce::ComboBox::backgroundColourId, juce::Colour (0x00000000));
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (menuBackgroundColour));
}

PresetLookAndFeel::~PresetLookAndFeel() = default;

void PresetLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // The background is filled opaque black whatever PopupMenu::backgroundColourId holds; with
    // cornerSize at 0 the corners are square.
    g.setColour (juce::Colour (0xff000000));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, cornerSize);
}

void PresetLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                           bool isSeparator, bool isActive, bool isHighlighted,
                                           bool isTicked, bool hasSubMenu,
                                           const juce::String& text,
                                           const juce::String& shortcutKeyText,
                                           const juce::Drawable* icon, const juce::Colour*)
{
    if (isSeparator)
    {
        // drawn in whatever colour is current: the menu background's black
        auto r = area.reduced (5, 0);
        // The separator is a 1-pixel line at the middle of the item, inset 5 pixels on each side.
        // Example: height 9 skips 4 rows and draws row 4, the middle one of rows 0 to 8.
        r.removeFromTop (juce::roundToInt (((float) r.getHeight() * 0.5f) - 0.5f));
        g.fillRoundedRectangle (r.removeFromTop (1).toFloat(), cornerSize);
        return;
    }

    auto r = area.reduced (1);

    if (isHighlighted && isActive)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRoundedRectangle (r.toFloat(), cornerSize);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        // the same turquoise for inactive items and whatever colour the caller asks for
        g.setColour (juce::Colour (itemTextColour));
    }

    // The horizontal inset is 5 pixels, or a twentieth of the width on narrow items: a 60-pixel
    // item gets 3.
    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);

    auto font = getPopupMenuFont();
    // The font is capped so that its height times 1.3 fits the item. Example: a 24-pixel item
    // leaves r at 22, which caps the font at about 16.9.
    const auto maxFontHeight = (float) r.getHeight() / 1.3f;

    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);

    g.setFont (font);

    // This column is reserved even when there is neither an icon nor a tick, so every item's text
    // starts at the same x.
    auto iconArea = r.removeFromLeft (juce::roundToInt (maxFontHeight)).toFloat();

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea,
                          juce::RectanglePlacement::centred
                              | juce::RectanglePlacement::onlyReduceInSize,
                          1.0f);
        // An icon adds a further gap of half the font height before the text.
        r.removeFromLeft (juce::roundToInt (maxFontHeight * 0.5f));
    }
    else if (isTicked)
    {
        auto tick = getTickShape (1.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea.reduced (iconArea.getWidth() / 5, 0),
                                                         true));
    }

    if (hasSubMenu)
    {
        const auto arrowH = 0.6f * getPopupMenuFont().getAscent();
        // The arrow takes its width from the right end of the text area, which keeps long text
        // clear of it.
        const auto x = (float) r.removeFromRight ((int) arrowH).getX();
        const auto halfH = (float) r.getCentreY();

        juce::Path path;
        path.startNewSubPath (x, halfH - arrowH * 0.5f);
        path.lineTo (x + arrowH * 0.6f, halfH);
        path.lineTo (x, halfH + arrowH * 0.5f);
        g.strokePath (path, juce::PathStrokeType (2.0f));
    }

    // A 3-pixel margin keeps the text off the right edge.
    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font;
        // The shortcut is drawn smaller and narrower, right-aligned in the same area as the item
        // text.
        shortcutFont.setHeight (shortcutFont.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

juce::Font PresetLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    // made once per process: building a typeface from the font file on every repaint is costly
    auto typeface = PictureCache::getInstance()->getTypeface (BinaryData::menu_font_otf,
                                                              (size_t) BinaryData::menu_font_otfSize);
    // If the typeface cannot be built, a default font of the same height keeps the box readable.
    if (typeface == nullptr)
        return juce::Font (14.0f);
    return juce::Font (typeface).withHeight (14.0f);
}
