/*
 * Draws each rotary slider as one frame of an embedded film strip. frameIndexFor maps the value
 * linearly onto a frame number, storedFrameFor flips that number for strips stored highest value
 * first, and drawRotarySlider draws the chosen frame at the style's fixed size. The subclasses
 * supply only the embedded data and the geometry of their strip.
 */
#include "editor/look/CustomLookAndFeel.h"

#include <BinaryData.h>

#include <cmath>

FilmStripLookAndFeel::FilmStripLookAndFeel (const FilmStripKnobStyle& s)
    : filmStrip (FilmStrip::fromStoredFrames (s.data, s.dataSize)),
      style (s)
{
}

FilmStripLookAndFeel::~FilmStripLookAndFeel() = default;

int FilmStripLookAndFeel::frameIndexFor (double value, double start, double end) const
{
    // Example with 129 frames over 0 to 1: a value of 0.5 gives ceil (64) = 64, and a value of
    // 0.001 gives ceil (0.128) = 1.
    const double p = (value - start) / (end - start);
    // a value a rounding error past either end still shows an end frame
    return juce::jlimit (0, style.numFrames - 1, (int) std::ceil (p * (double) (style.numFrames - 1)));
}

int FilmStripLookAndFeel::storedFrameFor (double value, double start, double end) const
{
    const int i = frameIndexFor (value, start, end);
    // For the fader's 130 frames, index 0 becomes stored frame 129, and index 129 becomes stored
    // frame 0.
    return style.highestValueFirst ? (style.numFrames - 1 - i) : i;
}

int FilmStripLookAndFeel::sourceTopFor (double value, double start, double end) const
{
    // Example: the fader's stored frame 129 starts at row 129 × 381 = 49149.
    return storedFrameFor (value, start, end) * style.frameHeight;
}

void FilmStripLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int, int, float,
                                             float, float, juce::Slider& slider)
{
    // A strip whose data did not load draws nothing at all.
    if (filmStrip.isNull())
        return;

    const int frame = storedFrameFor (slider.getValue(), slider.getMinimum(), slider.getMaximum());
    // Only x and y come from the slider; the size always comes from the style.
    filmStrip.drawFrame (g, frame, { x, y, style.drawnWidth, style.drawnHeight });
}

CustomLookAndFeel::CustomLookAndFeel()
    : FilmStripLookAndFeel ({ BinaryData::fader_strip_frames, BinaryData::fader_strip_framesSize,
                              152, 381, 130, 62, 159, true })
{
}

CustomLookAndFeel2::CustomLookAndFeel2()
    : FilmStripLookAndFeel ({ BinaryData::small_knob_strip_frames, BinaryData::small_knob_strip_framesSize,
                              153, 153, 129, 62, 62, false })
{
}

CustomLookAndFeel3::CustomLookAndFeel3()
    : FilmStripLookAndFeel ({ BinaryData::medium_knob_b_strip_frames,
                              BinaryData::medium_knob_b_strip_framesSize,
                              292, 292, 129, 119, 119, false })
{
}

CustomLookAndFeel4::CustomLookAndFeel4()
    : FilmStripLookAndFeel ({ BinaryData::large_knob_a_strip_frames,
                              BinaryData::large_knob_a_strip_framesSize,
                              453, 453, 129, 186, 186, false })
{
}

CustomLookAndFeel9::CustomLookAndFeel9()
    : FilmStripLookAndFeel ({ BinaryData::medium_knob_a_strip_frames,
                              BinaryData::medium_knob_a_strip_framesSize,
                              292, 292, 129, 119, 119, false })
{
}

CustomLookAndFeel10::CustomLookAndFeel10()
    : FilmStripLookAndFeel ({ BinaryData::large_knob_b_strip_frames,
                              BinaryData::large_knob_b_strip_framesSize,
                              453, 453, 129, 186, 186, false })
{
}
