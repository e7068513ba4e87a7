#pragma once

#include "editor/pictures/FilmStrip.h"

/** Geometry of one film strip and the size at which its frames are drawn. */
struct FilmStripKnobStyle
{
    const char* data; // embedded strip, stored frame by frame
    int dataSize;
    int frameWidth;
    int frameHeight;
    int numFrames;
    int drawnWidth;
    int drawnHeight;
    bool highestValueFirst; // the strip runs from the top of the range down (the fader)
};

/** Draws a rotary slider as one frame of a vertical film strip.

    The frame follows the slider's value linearly across its range, whatever the range's skew:
    frame = ceil (p * (frames - 1)) with p = (value - start) / (end - start), so any value
    above the start shows at least the second frame. The frame is drawn at the style's fixed
    size at the slider's (x, y); the width, height and angles passed in are not used.
*/
class FilmStripLookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit FilmStripLookAndFeel (const FilmStripKnobStyle&);
    ~FilmStripLookAndFeel() override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider&) override;

    /** Index of the frame shown for `value` in [start, end]. */
    int frameIndexFor (double value, double start, double end) const;

    /** The frame, counted from the top of the strip, shown for `value`. */
    int storedFrameFor (double value, double start, double end) const;

    /** Top row, in the strip, of the frame shown for `value`. */
    int sourceTopFor (double value, double start, double end) const;

    const FilmStripKnobStyle& getStyle() const noexcept { return style; }

    /** The strip; its frames are decoded when first drawn. Empty if the data is not a strip. */
    FilmStrip filmStrip;

private:
    FilmStripKnobStyle style;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilmStripLookAndFeel)
};

/** Wet/Dry fader: 130 frames of 152 x 381, stored from the highest value down, drawn 62 x 159. */
class CustomLookAndFeel : public FilmStripLookAndFeel
{
public:
    CustomLookAndFeel();
};

/** Small knob (Input and Output Gain): 129 frames of 153 x 153, drawn 62 x 62. */
class CustomLookAndFeel2 : public FilmStripLookAndFeel
{
public:
    CustomLookAndFeel2();
};

/** Medium knob, second variant (Mud Cut, Width): 129 frames of 292 x 292, drawn 119 x 119. */
class CustomLookAndFeel3 : public FilmStripLookAndFeel
{
public:
    CustomLookAndFeel3();
};

/** Large knob (Heat): 129 frames of 453 x 453, drawn 186 x 186. */
class CustomLookAndFeel4 : public FilmStripLookAndFeel
{
public:
    CustomLookAndFeel4();
};

/** Medium knob (Boom, Thump, Pop, Crush): 129 frames of 292 x 292, drawn 119 x 119. */
class CustomLookAndFeel9 : public FilmStripLookAndFeel
{
public:
    CustomLookAndFeel9();
};

/** Large knob, second variant (Airz): 129 frames of 453 x 453, drawn 186 x 186. */
class CustomLookAndFeel10 : public FilmStripLookAndFeel
{
public:
    CustomLookAndFeel10();
};
