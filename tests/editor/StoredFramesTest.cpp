// The film strips as the editor stores them, frame by frame, and the cache that decodes them.
#include <gtest/gtest.h>

#include <BinaryData.h>

#include "editor/CustomLookAndFeel.h"
#include "editor/FilmStrip.h"
#include "editor/FilmStripComponent.h"
#include "editor/PictureCache.h"

namespace
{
struct StoredStrip
{
    const char* name; // also the generator's file name
    const char* data;
    int size;
    int width, frameHeight, frames;
};

const StoredStrip storedStrips[] = {
    { "fader_strip", BinaryData::fader_strip_frames, BinaryData::fader_strip_framesSize, 152, 381, 130 },
    { "large_knob_a_strip", BinaryData::large_knob_a_strip_frames, BinaryData::large_knob_a_strip_framesSize, 453, 453, 129 },
    { "large_knob_b_strip", BinaryData::large_knob_b_strip_frames, BinaryData::large_knob_b_strip_framesSize, 453, 453, 129 },
    { "medium_knob_a_strip", BinaryData::medium_knob_a_strip_frames, BinaryData::medium_knob_a_strip_framesSize, 292, 292, 129 },
    { "medium_knob_b_strip", BinaryData::medium_knob_b_strip_frames, BinaryData::medium_knob_b_strip_framesSize, 292, 292, 129 },
    { "small_knob_strip", BinaryData::small_knob_strip_frames, BinaryData::small_knob_strip_framesSize, 153, 153, 129 },
    { "meter_left_strip", BinaryData::meter_left_strip_frames, BinaryData::meter_left_strip_framesSize, 592, 100, 15 },
    { "meter_right_strip", BinaryData::meter_right_strip_frames, BinaryData::meter_right_strip_framesSize, 592, 100, 15 },
    { "gr_meter_strip", BinaryData::gr_meter_strip_frames, BinaryData::gr_meter_strip_framesSize, 259, 29, 13 },
    { "gr_hold_strip", BinaryData::gr_hold_strip_frames, BinaryData::gr_hold_strip_framesSize, 259, 29, 13 },
};

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return false;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (da.getPixelColour (x, y) != db.getPixelColour (x, y))
                return false;
    return true;
}

bool isBlank (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}

/** A stored strip made of the given frame PNGs, in the layout the art generator writes. */
juce::MemoryBlock storedFrames (int width, int frameHeight, const std::vector<juce::MemoryBlock>& pngs)
{
    juce::MemoryOutputStream out;
    out.write ("T2FS", 4);
    out.writeInt (width);
    out.writeInt (frameHeight);
    out.writeInt ((int) pngs.size());
    auto offset = 16 + 4 * ((int) pngs.size() + 1);
    for (const auto& png : pngs)
    {
        out.writeInt (offset);
        offset += (int) png.getSize();
    }
    out.writeInt (offset);
    for (const auto& png : pngs)
        out.write (png.getData(), png.getSize());
    return out.getMemoryBlock();
}

juce::MemoryBlock pngOf (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

juce::Image solid (int w, int h, juce::Colour c)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    image.clear (image.getBounds(), c);
    return image;
}
} // namespace

TEST (StoredFrames, EachStripHasItsGeometryAndTheGeneratorsFramesInOrder)
{
    const juce::File artDir (TARVO2_ART_DIR);
    for (const auto& s : storedStrips)
    {
        SCOPED_TRACE (s.name);
        const auto strip = FilmStrip::fromStoredFrames (s.data, s.size);
        ASSERT_TRUE (strip.isValid());
        EXPECT_EQ (strip.getWidth(), s.width);
        EXPECT_EQ (strip.getFrameHeight(), s.frameHeight);
        EXPECT_EQ (strip.getNumFrames(), s.frames);

        // The generator also writes each strip whole, as one picture: the stored frames,
        // put back together, must be that picture, frame for frame and in the same order.
        const auto whole = juce::ImageFileFormat::loadFrom (artDir.getChildFile (juce::String (s.name) + ".png"));
        ASSERT_TRUE (whole.isValid()) << "whole strip missing in " << artDir.getFullPathName();
        ASSERT_EQ (whole.getWidth(), s.width);
        ASSERT_EQ (whole.getHeight(), s.frameHeight * s.frames);

        const int last = s.frames - 1;
        for (int k : { 0, 1, s.frames / 2, last - 1, last })
        {
            SCOPED_TRACE (k);
            const auto frame = strip.getFrame (k);
            ASSERT_EQ (frame.getWidth(), s.width);
            ASSERT_EQ (frame.getHeight(), s.frameHeight);
            EXPECT_TRUE (samePixels (frame, whole.getClippedImage ({ 0, k * s.frameHeight, s.width, s.frameHeight })));
        }
        // neighbouring frames differ, so the comparisons above pin the order down
        EXPECT_FALSE (samePixels (strip.getFrame (0), strip.getFrame (last)));

        const auto assembled = strip.assemble();
        EXPECT_EQ (assembled.getWidth(), s.width);
        EXPECT_EQ (assembled.getHeight(), s.frameHeight * s.frames);
    }
}

TEST (StoredFrames, DamagedDataGivesAnEmptyStripOrEmptyFrames)
{
    const auto red = pngOf (solid (8, 4, juce::Colours::red));
    const auto blue = pngOf (solid (8, 4, juce::Colours::blue));
    const auto good = storedFrames (8, 4, { red, blue });

    const auto intact = FilmStrip::fromStoredFrames (static_cast<const char*> (good.getData()), (int) good.getSize());
    ASSERT_TRUE (intact.isValid());
    EXPECT_EQ (intact.getFrame (1).getPixelAt (2, 2), juce::Colours::blue);
    EXPECT_TRUE (intact.getFrame (2).isNull());
    EXPECT_TRUE (intact.getFrame (-1).isNull());

    struct Case
    {
        const char* name;
        std::function<void (juce::MemoryBlock&)> damage;
    };
    const Case wholeStripCases[] = {
        { "wrong magic", [] (juce::MemoryBlock& b) { b[0] = 'X'; } },
        { "cut inside the header", [] (juce::MemoryBlock& b) { b.setSize (10); } },
        { "cut inside the table", [] (juce::MemoryBlock& b) { b.setSize (20); } },
        { "cut inside the last frame", [] (juce::MemoryBlock& b) { b.setSize (b.getSize() - 5); } },
        { "no frames", [] (juce::MemoryBlock& b) { b[12] = 0; } },
        { "zero width", [] (juce::MemoryBlock& b) { b[4] = 0; } },
        { "a frame past the end", [] (juce::MemoryBlock& b) { b[20] = (char) 0xff; b[21] = (char) 0x7f; } },
        { "offsets out of order", [] (juce::MemoryBlock& b) { b[20] = 27; b[21] = 0; } },
    };
    for (const auto& c : wholeStripCases)
    {
        auto damaged = good;
        c.damage (damaged);
        EXPECT_TRUE (FilmStrip::fromStoredFrames (static_cast<const char*> (damaged.getData()), (int) damaged.getSize()).isNull()) << c.name;
    }
    EXPECT_TRUE (FilmStrip::fromStoredFrames (nullptr, 100).isNull());

    // A frame that does not decode, or decodes to another size, is empty; the others still show.
    juce::MemoryBlock garbage ("not a png at all", 16);
    const auto wrongSize = pngOf (solid (9, 4, juce::Colours::green));
    juce::MemoryBlock cutShort (red.getData(), red.getSize() - 20); // ends inside the pixel data
    auto scrambled = red;                                           // a PNG header, then noise
    for (size_t i = 40; i < scrambled.getSize(); ++i)
        scrambled[i] = (char) (i * 77);
    const auto mixed = storedFrames (8, 4, { garbage, red, wrongSize, cutShort, scrambled });
    const auto strip = FilmStrip::fromStoredFrames (static_cast<const char*> (mixed.getData()), (int) mixed.getSize());
    ASSERT_TRUE (strip.isValid());
    EXPECT_TRUE (strip.getFrame (0).isNull());
    EXPECT_EQ (strip.getFrame (1).getPixelAt (0, 0), juce::Colours::red);
    EXPECT_TRUE (strip.getFrame (2).isNull());
    EXPECT_TRUE (strip.getFrame (3).isNull());
    EXPECT_TRUE (strip.getFrame (4).isNull());

    juce::Image canvas (juce::Image::ARGB, 16, 16, true);
    {
        juce::Graphics g (canvas);
        for (int k : { 0, 2, 3, 4 })
            strip.drawFrame (g, k, canvas.getBounds());
    }
    EXPECT_TRUE (isBlank (canvas));
}

TEST (StoredFrames, ControlsWithAnUndecodableFrameDrawNothing)
{
    juce::MemoryBlock garbage ("\x89PNG\r\n\x1a\n broken", 16);
    std::vector<juce::MemoryBlock> frames (129, garbage);
    const auto data = storedFrames (153, 153, frames);
    const auto broken = FilmStrip::fromStoredFrames (static_cast<const char*> (data.getData()), (int) data.getSize());
    ASSERT_TRUE (broken.isValid());

    CustomLookAndFeel2 knobLook;
    knobLook.filmStrip = broken;
    juce::Slider slider;
    slider.setRange (0.0, 1.0);
    slider.setValue (0.3);

    std::atomic<float> level { 0.5f };
    FilmStripComponent meter (level, 1.0f);
    meter.filmStrip = broken;
    meter.setSize (60, 20);

    juce::Image canvas (juce::Image::ARGB, 80, 80, true);
    {
        juce::Graphics g (canvas);
        knobLook.drawRotarySlider (g, 0, 0, 80, 80, 0.3f, 0.0f, 6.0f, slider);
        meter.paintEntireComponent (g, false);
    }
    EXPECT_TRUE (isBlank (canvas));
}

TEST (StoredFrames, FramesAreDecodedOnceAndSharedWithinTheBudget)
{
    auto& cache = *PictureCache::getInstance();
    cache.dropFrames();
    const auto decodedBefore = cache.getNumFramesDecoded();

    const auto large = FilmStrip::fromStoredFrames (BinaryData::large_knob_a_strip_frames,
                                                    BinaryData::large_knob_a_strip_framesSize);
    const auto sameStrip = FilmStrip::fromStoredFrames (BinaryData::large_knob_a_strip_frames,
                                                        BinaryData::large_knob_a_strip_framesSize);
    const auto first = large.getFrame (10);
    EXPECT_EQ (sameStrip.getFrame (10), first); // the same decoded pixels, not a copy
    EXPECT_EQ (large.getFrame (10), first);
    EXPECT_EQ (cache.getNumFramesDecoded(), decodedBefore + 1);
    EXPECT_EQ (cache.getFrameBytes(), (size_t) 453 * 453 * 4);

    // over budget, the frames drawn least recently go; the ones in use stay
    const size_t frameBytes = 453 * 453 * 4;
    cache.setFrameBudget (3 * frameBytes);
    for (int k = 20; k < 30; ++k)
    {
        large.getFrame (k);
        large.getFrame (10); // frame 10 is on screen and drawn every time
    }
    EXPECT_LE (cache.getFrameBytes(), 3 * frameBytes);
    const auto decoded = cache.getNumFramesDecoded();
    EXPECT_EQ (large.getFrame (10), first);
    large.getFrame (29);
    EXPECT_EQ (cache.getNumFramesDecoded(), decoded); // both still held
    large.getFrame (20);
    EXPECT_EQ (cache.getNumFramesDecoded(), decoded + 1); // dropped, decoded again

    cache.setFrameBudget (PictureCache::defaultFrameBudget);
    cache.dropFrames();
}
