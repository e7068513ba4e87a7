// Film-strip knobs, the film-strip component, the image buttons and the preset menu look,
// checked by drawing into images and reading pixels back.
#include <gtest/gtest.h>

#include <BinaryData.h>

#include "editor/controls/Buttons.h"
#include "editor/look/CustomLookAndFeel.h"
#include "editor/pictures/FilmStripComponent.h"
#include "editor/look/PresetLookAndFeel.h"
#include "support/TestEnvironment.h"
#include "support/WaitFor.h"

#include <functional>
#include <memory>

namespace
{
/** Frame k of a synthetic strip is a solid colour whose red channel is k. */
juce::Colour frameColour (int k)
{
    // Red carries the frame index and green its complement, so every colour of a synthetic strip
    // has red + green = 255 and blue 0x5a. For example, frame 3 is (3, 252, 0x5a). The uint8 casts
    // hold k to 0…255, which covers the 130 frames of the largest real strip.
    return juce::Colour ((juce::uint8) k, (juce::uint8) (255 - k), (juce::uint8) 0x5a);
}

juce::Image syntheticStrip (int width, int frameHeight, int frames)
{
    // An RGB image is opaque and is not cleared on creation, but the loop below paints every row:
    // frame k covers rows k × frameHeight up to (k + 1) × frameHeight − 1.
    juce::Image strip (juce::Image::RGB, width, frameHeight * frames, false);
    for (int k = 0; k < frames; ++k)
        strip.clear ({ 0, k * frameHeight, width, frameHeight }, frameColour (k));
    return strip;
}

FilmStrip syntheticFilmStrip (int width, int frameHeight, int frames)
{
    // The tests swap this strip in for a look-and-feel's decoded art, with the same width, frame
    // height and count. The frame the code chooses can then be read from the colour of any pixel
    // it drew.
    return FilmStrip::fromImage (syntheticStrip (width, frameHeight, frames), frames);
}

/** The synthetic frame shown by an opaque pixel, or -1 if the pixel shows none. */
int frameShownBy (juce::Colour c)
{
    // A pixel blended with the transparent canvas, such as a soft edge of a scaled frame, has
    // alpha below 255 and gives -1. So does any colour outside the synthetic family.
    if (c.getAlpha() != 255 || c.getBlue() != 0x5a || c.getRed() + c.getGreen() != 255)
        return -1;
    // By construction the red channel equals the frame index.
    return c.getRed();
}

juce::Image blankCanvas (int w, int h)
{
    // The canvas is ARGB and cleared to alpha 0, so a pixel still at alpha 0 afterwards means
    // nothing was drawn there.
    return juce::Image (juce::Image::ARGB, w, h, true);
}

bool isTransparent (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getAlpha() == 0;
}

// This is one row of the value-to-frame table. It holds a factory for a fresh look-and-feel, the
// slider's range, the value to set, and the stored frame that must appear.
struct FilmStripCase
{
    const char* name;
    std::function<std::unique_ptr<FilmStripLookAndFeel>()> make;
    juce::NormalisableRange<double> range;
    double value;
    int storedFrame; // the frame of the strip, counted from its top
};

std::vector<FilmStripCase> filmStripCases()
{
    // These are factories rather than shared objects, so each case gets its own look-and-feel
    // whose strip it can overwrite without affecting the others.
    const auto fader = [] { return std::make_unique<CustomLookAndFeel>(); };
    const auto small = [] { return std::make_unique<CustomLookAndFeel2>(); };
    const auto mediumB = [] { return std::make_unique<CustomLookAndFeel3>(); };
    const auto largeA = [] { return std::make_unique<CustomLookAndFeel4>(); };
    const auto mediumA = [] { return std::make_unique<CustomLookAndFeel9>(); };
    const auto largeB = [] { return std::make_unique<CustomLookAndFeel10>(); };

    // The arguments are start, end, interval and skew. Only the two gain ranges are skewed (1.8),
    // and those cases show that the skew does not move the frame.
    const juce::NormalisableRange<double> wetDry (0, 100, 0.0001, 1);
    const juce::NormalisableRange<double> inputGain (-48, 24, 0.1, 1.8);
    const juce::NormalisableRange<double> outputGain (-100, 0, 0.1, 1.8);
    const juce::NormalisableRange<double> mudCut (20, 80, 0.001, 1);
    const juce::NormalisableRange<double> heat (1, 2, 0.0001, 1);
    const juce::NormalisableRange<double> pop (-10, 36, 0.0001, 1);
    const juce::NormalisableRange<double> airz (1, 3.6, 0.0001, 1);

    return {
        { "fader at 100 shows the top stored frame", fader, wetDry, 100, 0 },
        { "fader at 0 shows the last stored frame", fader, wetDry, 0, 129 },
        { "fader at 50", fader, wetDry, 50, 64 },
        { "fader one step below the top", fader, wetDry, 99.9999, 0 },
        { "input gain at the start", small, inputGain, -48, 0 },
        { "input gain one step above the start", small, inputGain, -47.9, 1 },
        { "input gain at 0 dB ignores the skew", small, inputGain, 0, 86 },
        { "input gain at the end", small, inputGain, 24, 128 },
        { "output gain at -32 dB", small, outputGain, -32, 88 },
        { "output gain at the end", small, outputGain, 0, 128 },
        { "mud cut at the start", mediumB, mudCut, 20, 0 },
        { "mud cut one step above the start", mediumB, mudCut, 20.001, 1 },
        { "mud cut at 41 Hz", mediumB, mudCut, 41, 45 },
        { "mud cut at the end", mediumB, mudCut, 80, 128 },
        { "heat at the start", largeA, heat, 1, 0 },
        { "heat one step above the start", largeA, heat, 1.0001, 1 },
        { "heat at 1.3", largeA, heat, 1.3, 39 },
        { "heat at the end", largeA, heat, 2, 128 },
        { "pop at the start", mediumA, pop, -10, 0 },
        { "pop at 0", mediumA, pop, 0, 28 },
        { "pop at the end", mediumA, pop, 36, 128 },
        { "airz at the start", largeB, airz, 1, 0 },
        { "airz at 2", largeB, airz, 2, 50 },
        { "airz at the end", largeB, airz, 3.6, 128 },
    };
}
} // namespace

// ------------------------------------------------------------------------------ look-and-feels

TEST (LookFilmStrip, EachClassLoadsItsStripWithItsGeometry)
{
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<FilmStripLookAndFeel>()> make;
        // w, h and frames describe the decoded strip: its width, the height of one stored frame
        // and the frame count. drawnW and drawnH give the fixed size at which a frame appears on
        // the face.
        int w, h, frames, drawnW, drawnH;
    };
    const Case cases[] = {
        { "fader", [] { return std::make_unique<CustomLookAndFeel>(); }, 152, 381, 130, 62, 159 },
        { "small", [] { return std::make_unique<CustomLookAndFeel2>(); }, 153, 153, 129, 62, 62 },
        { "medium b", [] { return std::make_unique<CustomLookAndFeel3>(); }, 292, 292, 129, 119, 119 },
        { "large a", [] { return std::make_unique<CustomLookAndFeel4>(); }, 453, 453, 129, 186, 186 },
        { "medium a", [] { return std::make_unique<CustomLookAndFeel9>(); }, 292, 292, 129, 119, 119 },
        { "large b", [] { return std::make_unique<CustomLookAndFeel10>(); }, 453, 453, 129, 186, 186 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto laf = c.make();
        // An ASSERT here ends the whole test, because the geometry checks below would be
        // meaningless without decoded art.
        ASSERT_TRUE (laf->filmStrip.isValid());
        EXPECT_EQ (laf->filmStrip.getWidth(), c.w);
        EXPECT_EQ (laf->filmStrip.getFrameHeight(), c.h);
        EXPECT_EQ (laf->filmStrip.getNumFrames(), c.frames);
        // the frames themselves decode to that size
        for (int frame : { 0, c.frames - 1 })
        {
            const auto image = laf->filmStrip.getFrame (frame);
            EXPECT_EQ (image.getWidth(), c.w);
            EXPECT_EQ (image.getHeight(), c.h);
        }
        EXPECT_EQ (laf->getStyle().drawnWidth, c.drawnW);
        EXPECT_EQ (laf->getStyle().drawnHeight, c.drawnH);
    }
}

TEST (LookFilmStrip, VariantsShareStripsOnlyWithTheirOwnClass)
{
    // The two medium classes both use 292-pixel frames and the two large classes both use
    // 453-pixel frames, with 129 frames each. Their sizes therefore match, and only the
    // comparisons below can tell their strips apart.
    CustomLookAndFeel3 mediumB;
    CustomLookAndFeel9 mediumA, mediumAAgain;
    CustomLookAndFeel4 largeA;
    CustomLookAndFeel10 largeB;
    // every user of a strip is handed the same decoded frames
    EXPECT_EQ (mediumA.filmStrip, mediumAAgain.filmStrip);
    EXPECT_EQ (mediumA.filmStrip.getFrame (40), mediumAAgain.filmStrip.getFrame (40));
    EXPECT_NE (mediumA.filmStrip, mediumB.filmStrip);
    EXPECT_NE (largeA.filmStrip, largeB.filmStrip);
    EXPECT_NE (largeA.filmStrip.getFrame (3), largeB.filmStrip.getFrame (3));
}

TEST (LookFilmStrip, ChoosesTheFrameFromTheLinearPositionOfTheValue)
{
    for (const auto& c : filmStripCases())
    {
        SCOPED_TRACE (c.name);
        auto laf = c.make();
        const auto& style = laf->getStyle();
        // The synthetic strip must match the style's geometry so that the look-and-feel's slicing
        // lands exactly on frame boundaries.
        laf->filmStrip = syntheticFilmStrip (style.frameWidth, style.frameHeight, style.numFrames);

        juce::Slider slider;
        slider.setNormalisableRange (c.range);
        slider.setValue (c.value, juce::dontSendNotification);

        const int x = 5, y = 7;
        // The canvas has 10 pixels of margin beyond the drawn size, so a frame drawn at its size
        // from (x, y) fits entirely.
        auto canvas = blankCanvas (x + style.drawnWidth + 10, y + style.drawnHeight + 10);
        {
            juce::Graphics g (canvas);
            // width, height, position and angles are deliberately nonsense: they are not used
            laf->drawRotarySlider (g, x, y, 3, 4, 0.99f, 1.0f, 2.0f, slider);
        }

        // The centre pixel lies far from the scaled frame's soft edges, so it shows a frame
        // colour, never a blend that gives -1.
        EXPECT_EQ (frameShownBy (canvas.getPixelAt (x + style.drawnWidth / 2, y + style.drawnHeight / 2)),
                   c.storedFrame);
        // sourceTopFor gives the frame's top row in strip pixels. For example, heat at 1.3 is
        // frame 39, so 39 × 453 = 17667.
        EXPECT_EQ (laf->sourceTopFor (c.value, c.range.start, c.range.end), c.storedFrame * style.frameHeight);
    }
}

TEST (LookFilmStrip, DrawsAtItsFixedSizeFromTheGivenCorner)
{
    CustomLookAndFeel fader;
    CustomLookAndFeel4 large;
    // The fader has the only non-square frame, and the large knob has the biggest square one.
    for (FilmStripLookAndFeel* laf : std::initializer_list<FilmStripLookAndFeel*> { &fader, &large })
    {
        const auto& style = laf->getStyle();
        laf->filmStrip = syntheticFilmStrip (style.frameWidth, style.frameHeight, style.numFrames);
        juce::Slider slider;
        slider.setRange (0.0, 1.0);

        const int x = 11, y = 3;
        auto canvas = blankCanvas (300, 300);
        {
            juce::Graphics g (canvas);
            // The 280 × 280 area is larger than either drawn size. If the drawing filled the area
            // rather than its fixed size, the transparent checks past the right and bottom edges
            // would fail.
            laf->drawRotarySlider (g, x, y, 280, 280, 0.0f, 0.0f, 6.0f, slider);
        }
        const int right = x + style.drawnWidth - 1, bottom = y + style.drawnHeight - 1;
        // Samples are taken one pixel inside the corners because the edge pixels themselves may be
        // partly covered.
        EXPECT_NE (frameShownBy (canvas.getPixelAt (x + 1, y + 1)), -1);
        EXPECT_NE (frameShownBy (canvas.getPixelAt (right - 1, bottom - 1)), -1);
        EXPECT_TRUE (isTransparent (canvas, x - 1, y + 10));
        EXPECT_TRUE (isTransparent (canvas, x + 10, y - 1));
        // Two pixels of slack past the right and bottom edges allow for the drawn frame's soft
        // border.
        EXPECT_TRUE (isTransparent (canvas, right + 2, y + 10));
        EXPECT_TRUE (isTransparent (canvas, x + 10, bottom + 2));
    }
}

TEST (LookFilmStrip, SliderPaintsThroughItsLookAndFeel)
{
    CustomLookAndFeel2 laf;
    laf.filmStrip = syntheticFilmStrip (153, 153, 129);

    // A rotary slider paints through its look-and-feel's drawRotarySlider. At 0 dB in the −48…24
    // range it must show frame 86, as in the table above.
    juce::Slider knob (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    knob.setNormalisableRange ({ -48.0, 24.0, 0.1, 1.8 });
    knob.setValue (0.0, juce::dontSendNotification);
    knob.setLookAndFeel (&laf);
    // 62 × 62 is the small knob's drawn size, so (31, 31) is its centre.
    knob.setBounds (0, 0, 62, 62);

    const auto snapshot = knob.createComponentSnapshot (knob.getLocalBounds());
    EXPECT_EQ (frameShownBy (snapshot.getPixelAt (31, 31)), 86);
    knob.setLookAndFeel (nullptr);
}

TEST (LookFilmStrip, MissingStripDrawsNothing)
{
    CustomLookAndFeel9 laf;
    // An empty FilmStrip: drawing must then leave the canvas untouched. The canvas is sampled
    // every 5 pixels below.
    laf.filmStrip = {};
    juce::Slider slider;
    slider.setRange (0.0, 1.0);
    slider.setValue (0.5);

    auto canvas = blankCanvas (130, 130);
    {
        juce::Graphics g (canvas);
        laf.drawRotarySlider (g, 0, 0, 130, 130, 0.5f, 0.0f, 6.0f, slider);
    }
    for (int y = 0; y < 130; y += 5)
        for (int x = 0; x < 130; x += 5)
            ASSERT_TRUE (isTransparent (canvas, x, y));
}

// ------------------------------------------------------------------------------ strip component

namespace
{
juce::Image paintStripComponent (FilmStripComponent& component)
{
    auto canvas = blankCanvas (component.getWidth(), component.getHeight());
    juce::Graphics g (canvas);
    // Passing false for the alpha flag applies the component's own alpha, as on screen. No window
    // or peer is needed.
    component.paintEntireComponent (g, false);
    return canvas;
}
} // namespace

TEST (LookFilmStripComponent, ValueChoosesTheFrame)
{
    // The table matches floor(level × 15), held to 0…14. For example, 0.93 × 15 = 13.95 gives 13,
    // 0.95 × 15 = 14.25 gives 14, and 1.0, 3.0 or 1e30 stay at frame 14, while −1 stays at 0.
    struct Case
    {
        float value;
        int frame;
    };
    // clang-format off
    const Case cases[] = {
        { 0.0f, 0 }, { 0.5f, 7 }, { 0.95f, 14 }, { 1.0f, 14 }, { 3.0f, 14 }, { -1.0f, 0 },
        { 0.07f, 1 }, { 0.9f, 13 }, { 0.93f, 13 }, { 1.0e30f, 14 },
    };
    // clang-format on
    std::atomic<float> level { 0.0f };
    FilmStripComponent strip (level, 1.0f);
    // 592 × 100 frames are scaled into a 242 × 40 component, so frames are shown stretched, not at
    // their stored size.
    strip.filmStrip = syntheticFilmStrip (592, 100, 15);
    strip.setSize (242, 40);

    for (const auto& c : cases)
    {
        level = c.value;
        const auto canvas = paintStripComponent (strip);
        EXPECT_EQ (frameShownBy (canvas.getPixelAt (121, 20)), c.frame) << c.value;
        // the frame fills the whole component
        EXPECT_EQ (frameShownBy (canvas.getPixelAt (1, 1)), c.frame) << c.value;
        EXPECT_EQ (frameShownBy (canvas.getPixelAt (240, 38)), c.frame) << c.value;
    }
}

TEST (LookFilmStripComponent, DrawsAtItsOpacity)
{
    struct Case
    {
        float opacity;
        int alpha;
    };
    // 0.5 × 255 = 127.5 may round either way, hence the tolerance of 1 below.
    const Case cases[] = { { 1.0f, 255 }, { 0.5f, 128 }, { 0.0f, 0 } };
    for (const auto& c : cases)
    {
        std::atomic<float> level { 0.5f };
        FilmStripComponent strip (level, c.opacity);
        strip.filmStrip = syntheticFilmStrip (20, 10, 15);
        strip.setSize (40, 20);
        EXPECT_NEAR (paintStripComponent (strip).getPixelAt (20, 10).getAlpha(), c.alpha, 1) << c.opacity;
    }
}

TEST (LookFilmStripComponent, WithoutAStripDrawsNothingEvenWhenChecked)
{
    std::atomic<float> level { 0.8f };
    FilmStripComponent strip (level, 1.0f);
    strip.setSize (50, 20);
    // The argument is the shortest spacing in milliseconds between repaint requests; the next
    // test's 33 ms steps show it in action. Without a strip, no request is made however much time
    // has passed.
    strip.followValue (33.0);
    EXPECT_FALSE (strip.checkValue (1000.0));
    const auto canvas = paintStripComponent (strip);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 50; ++x)
            ASSERT_TRUE (isTransparent (canvas, x, y));
}

// The check runs on every frame of the display; it repaints only for another frame of the
// strip, and never twice within the interval.
TEST (LookFilmStripComponent, RepaintsOnlyForAnotherFrameAndAtMostOncePerInterval)
{
    std::atomic<float> level { 0.5f };
    FilmStripComponent strip (level, 1.0f);
    strip.filmStrip = syntheticFilmStrip (20, 10, 15);
    strip.setSize (40, 20);
    // Level 0.5 is frame 7 (0.5 × 15 = 7.5). After this paint, the strip compares later levels
    // against that frame.
    strip.followValue (33.0);
    paintStripComponent (strip); // frame 7 on screen

    struct Step
    {
        double nowMs;
        float level;
        bool repaints;
        bool painted;
    };
    // Tracing the steps: 0.49 and 0.51 are both still frame 7. 0.60 is frame 9, so a repaint is
    // requested at 1032. 0.70 is frame 10, but 1048 is only 16 ms after 1032, so no request. At
    // 1066, 34 ms on, a request is made again because the screen still shows frame 7. After that
    // paint the screen shows frame 10, and requests stop until level 0 asks for frame 0.
    const Step steps[] = {
        { 1000.0, 0.49f, false, false }, // moves within the frame on screen
        { 1016.0, 0.51f, false, false },
        { 1032.0, 0.60f, true, false },  // another frame: repaint at once
        { 1048.0, 0.70f, false, false }, // again another, but within the interval
        { 1066.0, 0.70f, true, true },   // the interval has passed; painted after this
        { 1082.0, 0.70f, false, false }, // the frame on screen is the value's
        { 5000.0, 0.70f, false, false }, // however long it stays
        { 5016.0, 0.00f, true, false },
    };
    for (const auto& step : steps)
    {
        level = step.level;
        EXPECT_EQ (strip.checkValue (step.nowMs), step.repaints) << step.nowMs;
        // Paints happen only where the window would have carried out a request. The request at
        // 1032 is never honoured, which is why 1066 asks again.
        if (step.painted)
            paintStripComponent (strip);
    }
}

// On screen nothing calls checkValue() but the window's frame callback: a level that moves
// must reach the screen by itself. Needs an X display (the test run gives it a virtual one).
TEST (LookFilmStripComponent, OnScreenFollowsTheLevelByItself)
{
    REQUIRE_X_DISPLAY();

    /** Counts the pictures it paints and remembers the frame of the last one. */
    struct Counted : FilmStripComponent
    {
        using FilmStripComponent::FilmStripComponent;
        void paint (juce::Graphics& g) override
        {
            FilmStripComponent::paint (g);
            // This uses the same helper and frame count as the strip, so lastFrame is the frame
            // actually painted. For example, level 0.9 gives floor(13.5) = 13.
            lastFrame = static_cast<int> (frameIndexFor (value.load(), 15));
            ++paints;
        }
        int paints = 0, lastFrame = -1;
    };

    std::atomic<float> level { 0.0f };
    Counted strip (level, 1.0f);
    strip.filmStrip = syntheticFilmStrip (20, 10, 15);
    strip.setSize (120, 40);
    strip.followValue (33.0);
    // The strip gets a bare window of its own. Its peer's frame callback is what drives the checks
    // in this test.
    strip.addToDesktop (0);
    strip.setVisible (true);

    ASSERT_TRUE (testutil::waitFor ([&strip] { return strip.paints > 0; }));
    EXPECT_EQ (strip.lastFrame, 0);

    level = 0.9f;
    EXPECT_TRUE (testutil::waitFor ([&strip] { return strip.lastFrame == 13; }));

    // A level that stays put costs no more pictures of the meter's own. Counted over the
    // display's frames, which drive the meter's checks, however slowly they come on a busy
    // machine: a meter repainting at every check it may (once per 33 ms, every second frame
    // at 60 Hz) would paint about 15 times in 30 frames. The window system may still ask for
    // one (an expose while the window settles).
    int frames = 0;
    // The frame counter is declared after the strip, so it is destroyed before the strip it is
    // attached to.
    const juce::VBlankAttachment frameCounter (&strip, [&frames] { ++frames; });
    const int paintsAtRest = strip.paints;
    ASSERT_TRUE (testutil::waitFor ([&frames] { return frames >= 30; }));
    EXPECT_LE (strip.paints, paintsAtRest + 1);

    strip.removeFromDesktop();
}

TEST (LookFilmStripComponent, ShowsTheRealMeterStrips)
{
    std::atomic<float> level { 0.0f };
    FilmStripComponent strip (level, 1.0f);
    // These are the meter's real decoded frames, not a synthetic strip. Their content can only be
    // judged by how many lit pixels they show.
    strip.filmStrip = FilmStrip::fromStoredFrames (BinaryData::meter_right_strip_frames,
                                                   BinaryData::meter_right_strip_framesSize);
    strip.setSize (242, 40);

    const auto brightPixels = [&strip] {
        const auto canvas = paintStripComponent (strip);
        int count = 0;
        for (int y = 0; y < canvas.getHeight(); ++y)
            for (int x = 0; x < canvas.getWidth(); ++x)
            {
                const auto c = canvas.getPixelAt (x, y);
                // A pixel counts as lit only if it is mostly opaque and bright. Dim art and soft
                // fringes are therefore left out, and a silent meter counts zero.
                count += c.getAlpha() > 160 && c.getBrightness() > 0.8f ? 1 : 0;
            }
        return count;
    };
    const int silent = brightPixels();
    level = 0.5f;
    const int half = brightPixels();
    level = 1.0f;
    const int full = brightPixels();
    EXPECT_EQ (silent, 0);
    EXPECT_GT (half, 0);
    EXPECT_GT (full, half);
}

// ------------------------------------------------------------------------------ buttons

TEST (LookButtons, PresetButtonShowsItsPressedFrameInTheTopHalf)
{
    struct Case
    {
        const char* name;
        juce::Button::ButtonState state;
        int frame;
    };
    const Case cases[] = {
        { "normal", juce::Button::buttonNormal, 0 },
        { "hovered", juce::Button::buttonOver, 0 },
        { "pressed", juce::Button::buttonDown, 1 },
    };
    // The button's name is also used as its text.
    ZavirOdidizoSimpleButton button ("Save Button");
    EXPECT_EQ (button.getName(), "Save Button");
    EXPECT_EQ (button.getButtonText(), "Save Button");
    // Two 28-pixel frames are stacked into a 28 × 56 image. The button shows one of them scaled
    // into a 22-pixel square at the top of its 22 × 45 bounds.
    button.image = syntheticStrip (28, 28, 2);
    button.setBounds (0, 0, 22, 45);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Hovering keeps frame 0; only the pressed state selects frame 1.
        button.setState (c.state);
        const auto snapshot = button.createComponentSnapshot (button.getLocalBounds());
        EXPECT_EQ (frameShownBy (snapshot.getPixelAt (11, 11)), c.frame);
        EXPECT_EQ (frameShownBy (snapshot.getPixelAt (0, 0)), c.frame);
        EXPECT_EQ (frameShownBy (snapshot.getPixelAt (20, 20)), c.frame);
        // the lower half stays empty
        EXPECT_TRUE (isTransparent (snapshot, 11, 23));
        EXPECT_TRUE (isTransparent (snapshot, 11, 40));
    }
    // Going back to normal after pressed shows frame 0 again, so the pressed frame is not latched.
    button.setState (juce::Button::buttonNormal);
    EXPECT_EQ (frameShownBy (button.createComponentSnapshot (button.getLocalBounds()).getPixelAt (11, 11)), 0);
}

TEST (LookButtons, PresetButtonWithoutImageDrawsNothingButStillClicks)
{
    ZavirOdidizoSimpleButton button ("Delete Button");
    button.setBounds (0, 0, 22, 45);
    int clicks = 0;
    button.onClick = [&clicks] { ++clicks; };
    const auto snapshot = button.createComponentSnapshot (button.getLocalBounds());
    for (int y = 0; y < 45; ++y)
        for (int x = 0; x < 22; ++x)
            ASSERT_TRUE (isTransparent (snapshot, x, y));
    // triggerClick delivers the click through the message queue, so onClick has run only after the
    // pending messages are processed.
    button.triggerClick();
    ASSERT_TRUE (testutil::runPendingMessages());
    EXPECT_EQ (clicks, 1);
}

TEST (LookButtons, ToggleButtonDrawsAtTheImageScaleWhateverItsBounds)
{
    struct Case
    {
        int boundsW, boundsH;
        bool on;
        bool hover;
        bool down;
        int frame;
    };
    // The drawn area stays about 69 × 41 pixels for bounds of 10 × 10, 70 × 41 or 200 × 150. The
    // toggle state alone picks the frame: hover and down change nothing.
    const Case cases[] = {
        { 70, 41, false, false, false, 0 },
        { 70, 41, true, false, false, 1 },
        { 200, 150, false, true, false, 0 },
        { 200, 150, true, false, true, 1 },
        { 10, 10, false, false, true, 0 },
        { 10, 10, true, true, true, 1 },
    };
    for (const auto& c : cases)
    {
        Retrotogglebutton button ("H1H2 Button");
        button.image = syntheticStrip (170, 102, 2);
        button.setBounds (0, 0, c.boundsW, c.boundsH);
        button.setToggleState (c.on, juce::dontSendNotification);

        auto canvas = blankCanvas (250, 200);
        {
            juce::Graphics g (canvas);
            // This calls paintButton directly so that the hover and down flags can be set without
            // a mouse.
            button.paintButton (g, c.hover, c.down);
        }
        const auto trace = juce::String (c.boundsW) + "x" + juce::String (c.boundsH)
                           + (c.on ? " on" : " off");
        // (34, 20) and (67, 39) lie inside the 69 × 41 drawn area, while (70, 20) and (34, 42) lie
        // just past its right and bottom edges.
        EXPECT_EQ (frameShownBy (canvas.getPixelAt (34, 20)), c.frame) << trace;
        EXPECT_EQ (frameShownBy (canvas.getPixelAt (67, 39)), c.frame) << trace;
        EXPECT_TRUE (isTransparent (canvas, 70, 20)) << trace;
        EXPECT_TRUE (isTransparent (canvas, 34, 42)) << trace;
    }
}

TEST (LookButtons, ToggleButtonDrawnSizesOfTheEditorPictures)
{
    struct Case
    {
        const char* name;
        const char* data;
        int size;
        int w, h;
    };
    const Case cases[] = {
        { "power switch", BinaryData::power_switch_png, BinaryData::power_switch_pngSize, 69, 41 },
        { "h1h2 switch", BinaryData::h1h2_switch_png, BinaryData::h1h2_switch_pngSize, 69, 41 },
        { "product lamp", BinaryData::product_lamp_png, BinaryData::product_lamp_pngSize, 179, 47 },
        { "icon lamp", BinaryData::icon_lamp_png, BinaryData::icon_lamp_pngSize, 74, 74 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto image = juce::ImageCache::getFromMemory (c.data, c.size);
        // drawnBoundsFor takes only the image, so the drawn size depends on the picture alone and
        // never on the button's bounds.
        const auto drawn = Retrotogglebutton::drawnBoundsFor (image);
        EXPECT_EQ (drawn.getWidth(), c.w);
        EXPECT_EQ (drawn.getHeight(), c.h);

        // nothing of the real picture lands outside that size
        Retrotogglebutton button ("lamp");
        button.image = image;
        button.setBounds (0, 0, 400, 300);
        for (bool on : { false, true })
        {
            button.setToggleState (on, juce::dontSendNotification);
            auto canvas = blankCanvas (400, 300);
            {
                juce::Graphics g (canvas);
                button.paintButton (g, false, false);
            }
            for (int y = 0; y < 300; y += 3)
                ASSERT_TRUE (isTransparent (canvas, c.w + 1, y));
            for (int x = 0; x < 400; x += 3)
                ASSERT_TRUE (isTransparent (canvas, x, c.h + 1));
        }
    }
}

TEST (LookButtons, ClickingAToggleButtonFlipsIt)
{
    Retrotogglebutton button ("poweR Button");
    button.image = syntheticStrip (170, 102, 2);
    button.setBounds (0, 0, 70, 41);
    EXPECT_FALSE (button.getToggleState());
    // This relies on the button toggling itself on a click. The snapshot then shows frame 1, the
    // on picture.
    button.triggerClick();
    ASSERT_TRUE (testutil::runPendingMessages());
    EXPECT_TRUE (button.getToggleState());
    EXPECT_EQ (frameShownBy (button.createComponentSnapshot (button.getLocalBounds()).getPixelAt (30, 20)), 1);
}

// ------------------------------------------------------------------------------ preset menu look

namespace
{
// This is the colour every non-highlighted item's text must be drawn in.
const juce::Colour turquoise (0xff00ced1);

juce::Image drawItem (PresetLookAndFeel& laf, juce::Rectangle<int> area, bool separator,
                      bool active, bool highlighted, bool ticked = false, bool subMenu = false,
                      const juce::String& text = "Preset", const juce::String& shortcut = {},
                      juce::Colour current = juce::Colours::black)
{
    // The canvas extends two pixels past the item's area, so ink drawn outside the area would be
    // visible.
    auto canvas = blankCanvas (area.getRight() + 2, area.getBottom() + 2);
    juce::Graphics g (canvas);
    // Separators draw in the Graphics context's current colour, so the caller sets it here.
    g.setColour (current);
    // Red is passed as the item's text colour. The tests still expect turquoise text, so the look
    // ignores this argument.
    const juce::Colour red (0xffff0000);
    laf.drawPopupMenuItem (g, area, separator, active, highlighted, ticked, subMenu, text, shortcut,
                           nullptr, &red);
    return canvas;
}

/** Colour family of the drawn pixels: counts pixels drawn, and those not of `colour`. */
std::pair<int, int> inkOf (const juce::Image& canvas, juce::Colour colour, juce::Rectangle<int> within)
{
    int drawn = 0, other = 0;
    for (int y = within.getY(); y < within.getBottom(); ++y)
        for (int x = within.getX(); x < within.getRight(); ++x)
        {
            const auto c = canvas.getPixelAt (x, y);
            // Alpha below 96 is treated as an antialiased fringe and skipped. Each channel may
            // differ from the expected colour by up to 6 before a pixel counts as other ink.
            if (c.getAlpha() < 96)
                continue;
            ++drawn;
            if (std::abs (c.getRed() - colour.getRed()) > 6 || std::abs (c.getGreen() - colour.getGreen()) > 6
                || std::abs (c.getBlue() - colour.getBlue()) > 6)
                ++other;
        }
    return { drawn, other };
}
} // namespace

TEST (LookPresetMenu, ColoursOfTheBoxAndMenu)
{
    PresetLookAndFeel laf;
    // Outline and background are fully transparent, so the box itself draws no frame or fill.
    EXPECT_EQ (laf.findColour (juce::ComboBox::outlineColourId).getARGB(), 0x00000000u);
    EXPECT_EQ (laf.findColour (juce::ComboBox::backgroundColourId).getARGB(), 0x00000000u);
    EXPECT_EQ (laf.findColour (juce::PopupMenu::backgroundColourId).getARGB(), 0xff3e4042u);
    // everything else keeps the framework's defaults
    juce::LookAndFeel_V4 plain;
    EXPECT_EQ (laf.findColour (juce::PopupMenu::highlightedBackgroundColourId),
               plain.findColour (juce::PopupMenu::highlightedBackgroundColourId));
    EXPECT_EQ (laf.findColour (juce::ComboBox::textColourId), plain.findColour (juce::ComboBox::textColourId));
    EXPECT_EQ (laf.cornerSize, 0.0f);
}

TEST (LookPresetMenu, MenuBackgroundIsOpaqueBlack)
{
    PresetLookAndFeel laf;
    juce::Image canvas (juce::Image::ARGB, 120, 80, true);
    canvas.clear (canvas.getBounds(), juce::Colours::white);
    {
        juce::Graphics g (canvas);
        g.setColour (juce::Colours::red);
        // White below and a red current colour both show through anywhere the background fails to
        // cover. It must be near black, not the menu background colour above, which is a dark
        // grey.
        laf.drawPopupMenuBackground (g, 120, 80);
    }
    for (auto [x, y] : { std::pair { 0, 0 }, { 119, 79 }, { 60, 40 }, { 0, 79 }, { 119, 0 } })
    {
        // the path filler may leave the last column a hair short of full cover
        const auto c = canvas.getPixelAt (x, y);
        EXPECT_EQ (c.getAlpha(), 255) << x << ", " << y;
        EXPECT_LE (c.getRed() + c.getGreen() + c.getBlue(), 9) << x << ", " << y;
    }
}

TEST (LookPresetMenu, ItemTextIsTurquoiseUnlessHighlighted)
{
    PresetLookAndFeel laf;
    const juce::Rectangle<int> area (0, 0, 200, 24);
    struct Case
    {
        const char* name;
        bool active, highlighted;
        bool background;
    };
    // An inactive item under the mouse gets no highlight; only an active highlighted item has the
    // background.
    const Case cases[] = {
        { "active", true, false, false },
        { "inactive", false, false, false },
        { "inactive under the mouse", false, true, false },
        { "highlighted", true, true, true },
    };
    const auto highlightBackground = laf.findColour (juce::PopupMenu::highlightedBackgroundColourId);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto canvas = drawItem (laf, area, false, c.active, c.highlighted);
        if (c.background)
        {
            // a plain rectangle inset by one pixel
            EXPECT_TRUE (isTransparent (canvas, 0, 0));
            EXPECT_TRUE (isTransparent (canvas, 199, 23));
            // The highlight fills from (1, 1) to (198, 22) in exactly the framework's highlight
            // colour.
            EXPECT_EQ (canvas.getPixelAt (1, 1), highlightBackground);
            EXPECT_EQ (canvas.getPixelAt (198, 22), highlightBackground);
            EXPECT_EQ (canvas.getPixelAt (198, 1), highlightBackground);
        }
        else
        {
            const auto [drawn, other] = inkOf (canvas, turquoise, area);
            // More than 15 drawn pixels show that the text itself was drawn, and none of them may
            // be off turquoise.
            EXPECT_GT (drawn, 15);
            EXPECT_EQ (other, 0);
            EXPECT_TRUE (isTransparent (canvas, 1, 1));
        }
    }
}

TEST (LookPresetMenu, SeparatorIsOneRowInTheCurrentColour)
{
    PresetLookAndFeel laf;
    struct Case
    {
        int height;
        int row;
    };
    // The separator row is height / 2 with integer division. For example, 24 gives 12, 9 gives 4
    // and 16 gives 8.
    const Case cases[] = { { 24, 12 }, { 9, 4 }, { 16, 8 } };
    for (const auto& c : cases)
    {
        const juce::Rectangle<int> area (0, 0, 100, c.height);
        // Every other flag is on, and text and a shortcut are given, to show that a separator
        // ignores them all.
        const auto canvas = drawItem (laf, area, true, true, true, true, true, "ignored", "Ctrl+S",
                                      juce::Colours::lime);
        int rows = 0;
        for (int y = 0; y < c.height; ++y)
            rows += isTransparent (canvas, 50, y) ? 0 : 1;
        EXPECT_EQ (rows, 1) << c.height;
        EXPECT_EQ (canvas.getPixelAt (50, c.row), juce::Colours::lime) << c.height;
        EXPECT_EQ (canvas.getPixelAt (5, c.row), juce::Colours::lime) << c.height;
        EXPECT_EQ (canvas.getPixelAt (94, c.row), juce::Colours::lime) << c.height;
        // The line runs from x = 5 to x = 94, inset 5 pixels from each side of the 100-pixel area.
        EXPECT_TRUE (isTransparent (canvas, 4, c.row)) << c.height;
        EXPECT_TRUE (isTransparent (canvas, 95, c.row)) << c.height;
    }
}

TEST (LookPresetMenu, TickSubMenuArrowAndShortcutHaveTheirPlaces)
{
    PresetLookAndFeel laf;
    const juce::Rectangle<int> area (0, 0, 200, 24);
    // The tick sits in the left 20 pixels and the sub-menu arrow in the right 14. Text starts at x
    // = 25, and the shortcut sits near the right end, from x = 150.
    const juce::Rectangle<int> tickZone (1, 1, 20, 22), arrowZone (185, 1, 14, 22), textZone (25, 1, 100, 22);
    const auto inkIn = [] (const juce::Image& canvas, juce::Rectangle<int> zone) {
        return inkOf (canvas, turquoise, zone).first;
    };

    const auto plain = drawItem (laf, area, false, true, false, false, false, "");
    // With empty text and no tick, arrow or shortcut, the item draws nothing.
    EXPECT_EQ (inkIn (plain, area), 0);

    const auto ticked = drawItem (laf, area, false, true, false, true, false, "");
    EXPECT_GT (inkIn (ticked, tickZone), 5);
    EXPECT_EQ (inkIn (ticked, arrowZone), 0);

    const auto sub = drawItem (laf, area, false, true, false, false, true, "");
    EXPECT_EQ (inkIn (sub, tickZone), 0);
    EXPECT_GT (inkIn (sub, arrowZone), 5);

    const auto named = drawItem (laf, area, false, true, false, false, false, "Warm Bus");
    EXPECT_GT (inkIn (named, textZone), 15);

    const auto shortcut = drawItem (laf, area, false, true, false, false, false, "", "Cmd+S");
    EXPECT_GT (inkIn (shortcut, { 150, 1, 49, 22 }), 5);
    // A shortcut with empty text leaves the text zone blank, so its ink sits only in the right
    // part of the item.
    EXPECT_EQ (inkIn (shortcut, textZone), 0);
}

TEST (LookPresetMenu, BoxTextUsesTheEmbeddedFont)
{
    PresetLookAndFeel laf;
    juce::ComboBox box;
    const auto font = laf.getComboBoxFont (box);
    // "Play" is the embedded typeface's name, and 14 is the box font's height in pixels.
    EXPECT_EQ (font.getTypefaceName(), "Play");
    EXPECT_FLOAT_EQ (font.getHeight(), 14.0f);
    // the typeface is built once and shared, by every call and every look-and-feel
    EXPECT_EQ (laf.getComboBoxFont (box).getTypefacePtr(), font.getTypefacePtr());
    PresetLookAndFeel another;
    EXPECT_EQ (another.getComboBoxFont (box).getTypefacePtr(), font.getTypefacePtr());
    // menu items keep the framework's menu font
    EXPECT_NE (laf.getPopupMenuFont().getTypefaceName(), "Play");
}
