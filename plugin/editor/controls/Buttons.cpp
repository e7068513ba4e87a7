/*
 * Paints two kinds of picture button from two-frame image strips, and paints nothing until the
 * owner assigns an image. The momentary button chooses the top or bottom frame by its pressed
 * state and stretches that frame over the top half of its bounds. The toggle button chooses its
 * frame by toggle state and draws it at the size drawnBoundsFor() gives, whatever its bounds.
 */
#include "editor/controls/Buttons.h"

ZavirOdidizoSimpleButton::ZavirOdidizoSimpleButton (const juce::String& name)
    : juce::Button (name)
{
}

ZavirOdidizoSimpleButton::~ZavirOdidizoSimpleButton() = default;

void ZavirOdidizoSimpleButton::paintButton (juce::Graphics& g, bool, bool shouldDrawButtonAsDown)
{
    if (image.isNull())
        return;

    // Integer division: with an odd image height, the last pixel row is never drawn.
    const int frameHeight = image.getHeight() / 2;
    g.drawImage (image, 0, 0, getWidth(), getHeight() / 2,
                 0, shouldDrawButtonAsDown ? frameHeight : 0, image.getWidth(), frameHeight);
}

Retrotogglebutton::Retrotogglebutton (const juce::String& name)
    : juce::ToggleButton (name)
{
}

Retrotogglebutton::~Retrotogglebutton() = default;

juce::Rectangle<int> Retrotogglebutton::drawnBoundsFor (const juce::Image& strip)
{
    // strips are stored at 2.44 times their drawn size, two frames high
    return { (int) (strip.getWidth() / 2.44), (int) (strip.getHeight() / 4.88) };
}

void Retrotogglebutton::paintButton (juce::Graphics& g, bool, bool)
{
    if (image.isNull())
        return;

    const int frameHeight = image.getHeight() / 2;
    const auto drawn = drawnBoundsFor (image);
    g.drawImage (image, 0, 0, drawn.getWidth(), drawn.getHeight(),
                 0, getToggleState() ? frameHeight : 0, image.getWidth(), frameHeight);
}
