#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Momentary button drawn from a two-frame image: the top frame normally, the bottom one while
    pressed. The frame is stretched over the top half of the button; the bottom half stays empty
    but takes clicks. The owner assigns `image`. */
class ZavirOdidizoSimpleButton : public juce::Button
{
public:
    explicit ZavirOdidizoSimpleButton (const juce::String& name);
    ~ZavirOdidizoSimpleButton() override;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted,
                      bool shouldDrawButtonAsDown) override;

    juce::Image image;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZavirOdidizoSimpleButton)
};

/** Toggle button drawn from a two-frame image: the top frame while off, the bottom one while on.

    The picture is drawn at the top-left corner at the image's own scale, 1 / 2.44 of a frame's
    width and height, whatever the button's bounds. The owner assigns `image`. */
class Retrotogglebutton : public juce::ToggleButton
{
public:
    explicit Retrotogglebutton (const juce::String& name);
    ~Retrotogglebutton() override;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted,
                      bool shouldDrawButtonAsDown) override;

    /** Size at which a frame of `strip` is drawn. */
    static juce::Rectangle<int> drawnBoundsFor (const juce::Image& strip);

    juce::Image image;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Retrotogglebutton)
};
