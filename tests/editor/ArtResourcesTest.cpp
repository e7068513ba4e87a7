// The embedded pictures and font: sizes the drawing code relies on, and what the frames show.
#include <gtest/gtest.h>

#include <BinaryData.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/pictures/FilmStrip.h"

#include <cmath>
#include <functional>

namespace
{
// One embedded picture with the width, total height and frame count expected after decoding.
// Frames are stacked vertically, so the height must divide by the frame count.
struct Resource
{
    const char* name;
    const char* data;
    int size;
    int width, height, frames;
};

// Each frame is the total height over the frame count. The fader's 49530 / 130 gives 381, and the
// large knobs' 58437 / 129 gives 453, square frames as wide as the strip.
const Resource resources[] = {
    { "background", BinaryData::background_png, BinaryData::background_pngSize, 1200, 464, 1 },
    { "fader", BinaryData::fader_strip_frames, BinaryData::fader_strip_framesSize, 152, 49530, 130 },
    { "large a", BinaryData::large_knob_a_strip_frames, BinaryData::large_knob_a_strip_framesSize, 453, 58437, 129 },
    { "large b", BinaryData::large_knob_b_strip_frames, BinaryData::large_knob_b_strip_framesSize, 453, 58437, 129 },
    { "h1h2", BinaryData::h1h2_switch_png, BinaryData::h1h2_switch_pngSize, 170, 204, 2 },
    { "icon lamp", BinaryData::icon_lamp_png, BinaryData::icon_lamp_pngSize, 181, 362, 2 },
    { "meter left", BinaryData::meter_left_strip_frames, BinaryData::meter_left_strip_framesSize, 592, 1500, 15 },
    { "meter right", BinaryData::meter_right_strip_frames, BinaryData::meter_right_strip_framesSize, 592, 1500, 15 },
    { "power", BinaryData::power_switch_png, BinaryData::power_switch_pngSize, 170, 204, 2 },
    { "medium a", BinaryData::medium_knob_a_strip_frames, BinaryData::medium_knob_a_strip_framesSize, 292, 37668, 129 },
    { "medium b", BinaryData::medium_knob_b_strip_frames, BinaryData::medium_knob_b_strip_framesSize, 292, 37668, 129 },
    { "product lamp", BinaryData::product_lamp_png, BinaryData::product_lamp_pngSize, 437, 230, 2 },
    { "small", BinaryData::small_knob_strip_frames, BinaryData::small_knob_strip_framesSize, 153, 19737, 129 },
    { "delete", BinaryData::delete_button_png, BinaryData::delete_button_pngSize, 28, 56, 2 },
    { "previous", BinaryData::previous_button_png, BinaryData::previous_button_pngSize, 28, 56, 2 },
    { "next", BinaryData::next_button_png, BinaryData::next_button_pngSize, 28, 56, 2 },
    { "save", BinaryData::save_button_png, BinaryData::save_button_pngSize, 28, 56, 2 },
    { "reduction bar", BinaryData::gr_meter_strip_frames, BinaryData::gr_meter_strip_framesSize, 259, 377, 13 },
    { "reduction hold", BinaryData::gr_hold_strip_frames, BinaryData::gr_hold_strip_framesSize, 259, 377, 13 },
};

// Film strips stored frame by frame are reassembled. Anything FilmStrip does not recognise as
// valid is decoded as an ordinary image through JUCE's image cache.
juce::Image load (const char* data, int size)
{
    // the film strips are embedded frame by frame: put them back together as one picture
    if (const auto strip = FilmStrip::fromStoredFrames (data, size); strip.isValid())
        return strip.assemble();
    // Plain PNGs such as the background and the two-frame switches reach this line.
    return juce::ImageCache::getFromMemory (data, size);
}

// Integer frame height, with frame 0 at the top. For the fader, frame 129 is the 381-pixel band
// starting at y = 129 × 381 = 49149.
juce::Image frameOf (const juce::Image& strip, int frames, int index)
{
    // Exact only when the height divides by frames, which the first test checks for every
    // resource.
    const int h = strip.getHeight() / frames;
    return strip.getClippedImage ({ 0, index * h, strip.getWidth(), h });
}

/** Pixels that glow: opaque enough, bright and strongly coloured. */
bool isNeon (juce::Colour c)
{
    // The thresholds reject dim or washed-out pixels, so only the glowing parts of an arc or bar
    // count.
    return c.getAlpha() > 160 && c.getBrightness() > 0.75f && c.getSaturation() > 0.45f;
}

bool isMagenta (juce::Colour c)
{
    // Strong red and blue with weak green; alpha above 160 keeps faint edges out.
    return c.getAlpha() > 160 && c.getRed() > 180 && c.getBlue() > 140 && c.getGreen() < 140;
}

bool isBright (juce::Colour c)
{
    // Ignores saturation, so white and pale highlights such as a knob's pointer count.
    return c.getAlpha() > 200 && c.getBrightness() > 0.8f;
}

// Count, centre of mass and bounding box of the pixels a predicate picks.
struct Census
{
    int count = 0;
    // Sums are taken relative to the image centre, so the means give an offset from the middle.
    double sumX = 0, sumY = 0;
    // Min and max are raw pixel indices, unlike the centred sums. The sentinels are replaced by
    // the first match, and stay as they are when nothing matches.
    int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;

    // With count 0 this is 0.0 / 0 and yields NaN.
    double meanX() const { return sumX / count; }
    double meanY() const { return sumY / count; }
};

/** Where the pixels matching `pick` lie in `image`, optionally only within `radius` of the centre. */
Census census (const juce::Image& image, const std::function<bool (juce::Colour)>& pick,
               double radius = 1.0e9)
{
    Census c;
    // Pixel centres sit at x + 0.5, so a centred pixel in an odd-sized image has offset 0.
    const double cx = image.getWidth() / 2.0, cy = image.getHeight() / 2.0;
    const juce::Image::BitmapData bits (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            // The radius test uses the pixel centre. The default radius of 1e9 never excludes a
            // pixel.
            if (std::hypot (x + 0.5 - cx, y + 0.5 - cy) > radius || ! pick (bits.getPixelColour (x, y)))
                continue;
            ++c.count;
            c.sumX += x + 0.5 - cx;
            c.sumY += y + 0.5 - cy;
            c.minX = juce::jmin (c.minX, x);
            c.maxX = juce::jmax (c.maxX, x);
            c.minY = juce::jmin (c.minY, y);
            c.maxY = juce::jmax (c.maxY, y);
        }
    return c;
}

// Sums brightness weighted by alpha, so transparent pixels add nothing however bright their
// colour.
double totalBrightness (const juce::Image& image)
{
    double sum = 0;
    const juce::Image::BitmapData bits (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = bits.getPixelColour (x, y);
            sum += c.getBrightness() * c.getFloatAlpha();
        }
    return sum;
}
} // namespace

// SCOPED_TRACE names the failing resource. The size checks are EXPECT so one bad dimension doesn't
// hide the others.
TEST (ArtResources, EveryPictureDecodesToItsSizeAndFrames)
{
    for (const auto& r : resources)
    {
        SCOPED_TRACE (r.name);
        const auto image = load (r.data, r.size);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), r.width);
        EXPECT_EQ (image.getHeight(), r.height);
        EXPECT_EQ (image.getHeight() % r.frames, 0);
    }
}

// Pins the frame heights that frame indexing depends on. For the meter strip, 1500 / 15 gives 100.
TEST (ArtResources, FrameHeightsOfTheStrips)
{
    struct Case
    {
        const char* data;
        int size;
        int frames;
        int frameHeight;
    };
    const Case cases[] = {
        { BinaryData::fader_strip_frames, BinaryData::fader_strip_framesSize, 130, 381 },
        { BinaryData::large_knob_a_strip_frames, BinaryData::large_knob_a_strip_framesSize, 129, 453 },
        { BinaryData::medium_knob_b_strip_frames, BinaryData::medium_knob_b_strip_framesSize, 129, 292 },
        { BinaryData::small_knob_strip_frames, BinaryData::small_knob_strip_framesSize, 129, 153 },
        { BinaryData::meter_left_strip_frames, BinaryData::meter_left_strip_framesSize, 15, 100 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (load (c.data, c.size).getHeight() / c.frames, c.frameHeight);
}

// Samples every 7th pixel in both directions; any alpha below 255 fails with its coordinates.
TEST (ArtResources, BackgroundIsOpaqueEverywhere)
{
    const auto image = load (BinaryData::background_png, BinaryData::background_pngSize);
    const juce::Image::BitmapData bits (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); y += 7)
        for (int x = 0; x < image.getWidth(); x += 7)
            ASSERT_EQ (bits.getPixelColour (x, y).getAlpha(), 255) << x << ", " << y;
}

// The embedded OTF must load as a typeface with this name and a bold style. A 14-pixel "Default"
// wider than 20 pixels shows the glyphs have real advances.
TEST (ArtResources, FontLoadsAsABoldTypeface)
{
    auto typeface = juce::Typeface::createSystemTypefaceFor (BinaryData::menu_font_otf,
                                                             (size_t) BinaryData::menu_font_otfSize);
    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface->getName(), "Play");
    EXPECT_EQ (typeface->getStyle(), "Bold");
    EXPECT_GT (juce::Font (typeface).withHeight (14.0f).getStringWidthFloat ("Default"), 20.0f);
}

// Each knob strip has 129 frames, and the test checks the pointer direction at five of them.
TEST (ArtResources, KnobPointerTurnsFromSevenToFiveOClock)
{
    struct Case
    {
        const char* name;
        const char* data;
        int size;
    };
    const Case cases[] = {
        { "small", BinaryData::small_knob_strip_frames, BinaryData::small_knob_strip_framesSize },
        { "medium a", BinaryData::medium_knob_a_strip_frames, BinaryData::medium_knob_a_strip_framesSize },
        { "medium b", BinaryData::medium_knob_b_strip_frames, BinaryData::medium_knob_b_strip_framesSize },
        { "large a", BinaryData::large_knob_a_strip_frames, BinaryData::large_knob_a_strip_framesSize },
        { "large b", BinaryData::large_knob_b_strip_frames, BinaryData::large_knob_b_strip_framesSize },
    };
    // frame -> direction of the pointer (x right, y down): half past seven, a quarter of the
    // way round, twelve o'clock, three quarters, half past four
    struct Pose
    {
        // Frame index in the 129-frame strip.
        int frame;
        // Expected unit direction with y pointing down. Frame 0's (-0.71, 0.71) is down-left, and
        // frame 64's (0, -1) is straight up.
        double dx, dy;
    };
    // clang-format off
    const Pose poses[] = { { 0, -0.71, 0.71 }, { 32, -0.92, -0.38 }, { 64, 0, -1 },
                           { 96, 0.92, -0.38 }, { 128, 0.71, 0.71 } };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto strip = load (c.data, c.size);
        for (const auto& pose : poses)
        {
            SCOPED_TRACE (pose.frame);
            const auto frame = frameOf (strip, 129, pose.frame);
            // only the pointer lights up on the knob's cap
            const auto pointer = census (frame, isBright, frame.getWidth() * 0.23);
            ASSERT_GT (pointer.count, 10);
            // Direction of the bright pixels' centre of mass from the frame centre.
            const double angle = std::atan2 (pointer.meanY(), pointer.meanX());
            const double expected = std::atan2 (pose.dy, pose.dx);
            // remainder wraps the angle difference into [-π, π], so 179° against -179° counts as
            // 2°. The tolerance of 0.2 rad is about 11.5°.
            EXPECT_NEAR (std::remainder (angle - expected, 2 * juce::MathConstants<double>::pi), 0.0, 0.2);
        }
    }
}

TEST (ArtResources, KnobArcLightsUpWithTheValue)
{
    const auto strip = load (BinaryData::large_knob_b_strip_frames, BinaryData::large_knob_b_strip_framesSize);
    // Starting at -1 lets frame 0 have no lit pixels while still requiring each later sample to
    // light strictly more.
    int previous = -1;
    for (int frame : { 0, 16, 48, 80, 112, 128 })
    {
        SCOPED_TRACE (frame);
        const auto lit = census (frameOf (strip, 129, frame), isNeon).count;
        EXPECT_GT (lit, previous);
        previous = lit;
    }
}

TEST (ArtResources, FaderStripStartsAtTheTop)
{
    const auto strip = load (BinaryData::fader_strip_frames, BinaryData::fader_strip_framesSize);
    int previousCap = -1;
    // Frame 129 is the fader strip's last frame.
    for (int frame : { 0, 40, 80, 129 })
    {
        SCOPED_TRACE (frame);
        // the lit index line on the cap is the topmost lit row
        const auto cap = census (frameOf (strip, 130, frame), isNeon).minY;
        EXPECT_GT (cap, previousCap);
        previousCap = cap;
    }
    // 381 / 4 is 95 in integer arithmetic: at frame 0 the cap's lit line starts in the top
    // quarter.
    EXPECT_LT (census (frameOf (strip, 130, 0), isNeon).minY, 381 / 4);
    // At the last frame it must start below row 190.
    EXPECT_GT (census (frameOf (strip, 130, 129), isNeon).minY, 381 / 2);
}

// Each 15-frame meter starts dark, never loses lit pixels as the frame rises, and grows away from
// the middle. Only its outer end turns magenta.
TEST (ArtResources, MeterBarsGrowOutwardFromTheMiddle)
{
    struct Case
    {
        const char* name;
        const char* data;
        int size;
        bool growsLeftward;
    };
    const Case cases[] = {
        { "left", BinaryData::meter_left_strip_frames, BinaryData::meter_left_strip_framesSize, true },
        { "right", BinaryData::meter_right_strip_frames, BinaryData::meter_right_strip_framesSize, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto strip = load (c.data, c.size);
        // Frame 0 is the meter at rest, with nothing glowing.
        EXPECT_EQ (census (frameOf (strip, 15, 0), isNeon).count, 0);

        int previous = 0;
        for (int frame = 1; frame < 15; ++frame)
        {
            const auto lit = census (frameOf (strip, 15, frame), isNeon);
            EXPECT_GE (lit.count, previous) << frame;
            previous = lit.count;
            // At frame 4 the lit pixels must stay on the inner half, that is, right of x = 296 for
            // the left meter and left of it for the right one.
            if (frame == 4)
            {
                // a low level lights only the inner end
                if (c.growsLeftward)
                    EXPECT_GT (lit.minX, 592 / 2);
                else
                    EXPECT_LT (lit.maxX, 592 / 2);
            }
        }

        // Mid-scale frame 8 must have no magenta yet.
        EXPECT_EQ (census (frameOf (strip, 15, 8), isMagenta).count, 0);
        const auto hot = census (frameOf (strip, 15, 14), isMagenta);
        ASSERT_GT (hot.count, 0);
        // At frame 14 the magenta lies in the outer quarter, below x = 148 on the left meter or
        // above x = 444 on the right.
        if (c.growsLeftward)
            EXPECT_LT (hot.maxX, 592 / 4);
        else
            EXPECT_GT (hot.minX, 592 * 3 / 4);
    }
}

// Each two-frame picture has one state at least 1.5 times brighter overall than the other. The
// order differs between pictures, as each case states.
TEST (ArtResources, SwitchesAndLampsShowTheirStates)
{
    struct Case
    {
        const char* name;
        const char* data;
        int size;
        bool firstFrameBrighter;
    };
    const Case cases[] = {
        { "power switch: lit ON, then dark OFF", BinaryData::power_switch_png, BinaryData::power_switch_pngSize, true },
        { "product lamp: dark, then lit", BinaryData::product_lamp_png, BinaryData::product_lamp_pngSize, false },
        { "icon lamp: lit, then dark", BinaryData::icon_lamp_png, BinaryData::icon_lamp_pngSize, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto strip = load (c.data, c.size);
        const double first = totalBrightness (frameOf (strip, 2, 0));
        const double second = totalBrightness (frameOf (strip, 2, 1));
        if (c.firstFrameBrighter)
            EXPECT_GT (first, second * 1.5);
        else
            EXPECT_GT (second, first * 1.5);
    }

    // the H1/H2 switch is lit magenta in both positions
    const auto h1h2 = load (BinaryData::h1h2_switch_png, BinaryData::h1h2_switch_pngSize);
    // More than 100 magenta pixels in each position.
    for (int frame : { 0, 1 })
        EXPECT_GT (census (frameOf (h1h2, 2, frame), isMagenta).count, 100) << frame;
}

TEST (ArtResources, SlideSwitchKnobMovesFromLeftToRight)
{
    // Opaque, nearly grey and not dark: the switch's thumb, whatever its shade.
    const auto isThumb = [] (juce::Colour c) {
        return c.getAlpha() > 200 && c.getSaturation() < 0.2f && c.getBrightness() > 0.25f;
    };
    for (auto [data, size] : { std::pair { BinaryData::power_switch_png, BinaryData::power_switch_pngSize },
                               std::pair { BinaryData::h1h2_switch_png, BinaryData::h1h2_switch_pngSize } })
    {
        const auto strip = load (data, size);
        // meanX is the offset from the centre: the thumb sits more than 10 pixels left of it in
        // frame 0 and right of it in frame 1.
        EXPECT_LT (census (frameOf (strip, 2, 0), isThumb).meanX(), -10.0);
        EXPECT_GT (census (frameOf (strip, 2, 1), isThumb).meanX(), 10.0);
    }
}

TEST (ArtResources, PresetButtonFrames)
{
    // The pressed-state colours, each with a loose alpha limit so edges still count.
    const auto isRed = [] (juce::Colour c) { return c.getAlpha() > 128 && c.getRed() > 200 && c.getGreen() < 100 && c.getBlue() < 100; };
    const auto isGreen = [] (juce::Colour c) { return c.getAlpha() > 128 && c.getGreen() > 200 && c.getRed() < 150; };
    // Anything noticeably saturated. The released frame and the chevrons must have none of it.
    const auto isColoured = [] (juce::Colour c) { return c.getAlpha() > 64 && c.getSaturation() > 0.3f; };
    // Near-pure white, the released glyph's colour.
    const auto isWhite = [] (juce::Colour c) { return c.getAlpha() > 200 && c.getBrightness() > 0.95f && c.getSaturation() < 0.05f; };

    struct Case
    {
        const char* name;
        const char* data;
        int size;
        std::function<bool (juce::Colour)> pressedColour;
    };
    const Case cases[] = {
        { "delete", BinaryData::delete_button_png, BinaryData::delete_button_pngSize, isRed },
        { "save", BinaryData::save_button_png, BinaryData::save_button_pngSize, isGreen },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto strip = load (c.data, c.size);
        // The released frame is white only, without any coloured pixel.
        EXPECT_EQ (census (frameOf (strip, 2, 0), isColoured).count, 0);
        EXPECT_GT (census (frameOf (strip, 2, 0), isWhite).count, 20);
        // The pressed frame shows the button's own colour, red for delete and green for save.
        EXPECT_GT (census (frameOf (strip, 2, 1), c.pressedColour).count, 20);
    }

    // chevrons: white in both frames, the tip (middle row) on the side they point to
    struct Chevron
    {
        const char* name;
        const char* data;
        int size;
        bool pointsLeft;
    };
    const Chevron chevrons[] = {
        { "previous", BinaryData::previous_button_png, BinaryData::previous_button_pngSize, true },
        { "next", BinaryData::next_button_png, BinaryData::next_button_pngSize, false },
    };
    for (const auto& c : chevrons)
    {
        SCOPED_TRACE (c.name);
        const auto strip = load (c.data, c.size);
        for (int frame : { 0, 1 })
        {
            const auto image = frameOf (strip, 2, frame);
            EXPECT_EQ (census (image, isColoured).count, 0);
            const auto all = census (image, isWhite);
            ASSERT_GT (all.count, 20);
            // Each frame is 28 × 28, since 56 / 2 = 28. Rows 13–14 are the middle, where the
            // chevron's tip lies. The clip starts at x = 0, so its x indices match the full
            // frame's.
            const auto middleRow = census (image.getClippedImage ({ 0, 13, 28, 2 }), isWhite);
            // The tip must be within 2 pixels of the glyph's extreme on the side it points to.
            if (c.pointsLeft)
                EXPECT_LT (middleRow.minX, all.minX + 2);
            else
                EXPECT_GT (middleRow.maxX, all.maxX - 2);
            // Row 8 is on one arm: it must stay at least 3 pixels back from the tip, so the shape
            // is a chevron and not a bar.
            const auto topRow = census (image.getClippedImage ({ 0, 8, 28, 1 }), isWhite);
            if (c.pointsLeft)
                EXPECT_GT (topRow.minX, middleRow.minX + 3);
            else
                EXPECT_LT (topRow.maxX, middleRow.maxX - 3);
        }
    }
}
