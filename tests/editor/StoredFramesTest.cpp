// The film strips as the editor stores them, frame by frame, and the cache that decodes them.
#include <gtest/gtest.h>

#include <BinaryData.h>

#include "editor/look/CustomLookAndFeel.h"
#include "editor/pictures/FilmStrip.h"
#include "editor/pictures/FilmStripComponent.h"
#include "editor/pictures/PictureCache.h"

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

bool isBlank (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}

using Indices = std::vector<juce::uint8>;

juce::MemoryBlock zlibOf (const void* bytes, size_t size)
{
    juce::MemoryOutputStream out;
    {
        juce::GZIPCompressorOutputStream zlib (out, 9); // zlib's own format, as the generator writes
        zlib.write (bytes, size);
    }
    return out.getMemoryBlock();
}

/** One frame's record: which pixels differ from the base, then their palette indices. */
juce::MemoryBlock frameRecord (const Indices& base, const Indices& frame)
{
    Indices record ((base.size() + 7) / 8, 0);
    for (size_t p = 0; p < base.size(); ++p)
        if (frame[p] != base[p])
        {
            record[p / 8] = (juce::uint8) (record[p / 8] | (0x80 >> (p % 8)));
            record.push_back (frame[p]);
        }
    return zlibOf (record.data(), record.size());
}

/** A stored strip in the layout the art generator writes, from its records (the base first). */
juce::MemoryBlock storedStrip (int width, int frameHeight, const std::vector<juce::Colour>& palette,
                               const std::vector<juce::MemoryBlock>& records)
{
    juce::MemoryOutputStream out;
    out.write ("T2FD", 4);
    out.writeInt (width);
    out.writeInt (frameHeight);
    out.writeInt ((int) records.size() - 1);
    for (size_t i = 0; i < 256; ++i)
    {
        const auto c = i < palette.size() ? palette[i] : juce::Colour();
        for (auto channel : { c.getRed(), c.getGreen(), c.getBlue(), c.getAlpha() })
            out.writeByte ((char) channel);
    }
    auto offset = 16 + 1024 + 4 * ((int) records.size() + 1);
    for (const auto& record : records)
    {
        out.writeInt (offset);
        offset += (int) record.getSize();
    }
    out.writeInt (offset);
    for (const auto& record : records)
        out.write (record.getData(), record.getSize());
    return out.getMemoryBlock();
}

/** The same, with the records made from frames of palette indices against `base`. */
juce::MemoryBlock storedStrip (int width, int frameHeight, const std::vector<juce::Colour>& palette,
                               const Indices& base, const std::vector<Indices>& frames)
{
    std::vector<juce::MemoryBlock> records { zlibOf (base.data(), base.size()) };
    for (const auto& frame : frames)
        records.push_back (frameRecord (base, frame));
    return storedStrip (width, frameHeight, palette, records);
}

/** The strip over the data, which must outlive it (as embedded data does). */
FilmStrip stripOf (const juce::MemoryBlock& data)
{
    return FilmStrip::fromStoredFrames (static_cast<const char*> (data.getData()), (int) data.getSize());
}
FilmStrip stripOf (juce::MemoryBlock&&) = delete; // a temporary would be gone before the strip

/** The same premultiplied pixels, byte for byte. */
bool sameBytes (const juce::Image& a, const juce::Image& b)
{
    if (a.getFormat() != b.getFormat() || a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return false;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) != 0)
            return false;
    return true;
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

        // every frame, to the byte of its premultiplied pixels
        for (int k = 0; k < s.frames; ++k)
        {
            SCOPED_TRACE (k);
            const auto frame = strip.getFrame (k);
            ASSERT_EQ (frame.getWidth(), s.width);
            ASSERT_EQ (frame.getHeight(), s.frameHeight);
            EXPECT_TRUE (sameBytes (frame, whole.getClippedImage ({ 0, k * s.frameHeight, s.width, s.frameHeight })));
        }
        // the first and last frames differ, so the comparisons above pin the order down
        EXPECT_FALSE (sameBytes (strip.getFrame (0), strip.getFrame (s.frames - 1)));

        const auto assembled = strip.assemble();
        EXPECT_EQ (assembled.getWidth(), s.width);
        EXPECT_EQ (assembled.getHeight(), s.frameHeight * s.frames);
    }
}

namespace
{
// A strip of 8 x 4 frames: transparent, red, blue, half-transparent green.
const std::vector<juce::Colour> palette { juce::Colour(), juce::Colours::red, juce::Colours::blue, juce::Colour (0x8000ff00) };
const Indices allRed (32, 1);

Indices withPixel (Indices frame, size_t p, juce::uint8 index)
{
    frame[p] = index;
    return frame;
}
} // namespace

TEST (StoredFrames, FramesAreTheBaseWithTheirOwnDifferences)
{
    const auto data = storedStrip (8, 4, palette, allRed, { allRed, Indices (32, 2), withPixel (allRed, 13, 3), withPixel (allRed, 31, 0) });
    const auto strip = stripOf (data);
    ASSERT_TRUE (strip.isValid());
    EXPECT_EQ (strip.getFrame (0).getPixelAt (5, 1), juce::Colours::red);
    EXPECT_EQ (strip.getFrame (1).getPixelAt (5, 1), juce::Colours::blue);
    juce::Image halfGreen (juce::Image::ARGB, 1, 1, true); // premultiplied as any picture is
    halfGreen.setPixelAt (0, 0, juce::Colour (0x8000ff00));
    EXPECT_EQ (strip.getFrame (2).getPixelAt (5, 1), halfGreen.getPixelAt (0, 0)); // pixel 13
    EXPECT_EQ (strip.getFrame (2).getPixelAt (4, 1), juce::Colours::red);
    EXPECT_EQ (strip.getFrame (3).getPixelAt (7, 3).getAlpha(), 0); // the last pixel
    EXPECT_EQ (strip.getFrame (3).getPixelAt (6, 3), juce::Colours::red);
    EXPECT_TRUE (strip.getFrame (4).isNull());
    EXPECT_TRUE (strip.getFrame (-1).isNull());
}

TEST (StoredFrames, DamagedDataGivesAnEmptyStripOrEmptyFrames)
{
    const auto good = storedStrip (8, 4, palette, allRed, { allRed, Indices (32, 2) });
    ASSERT_TRUE (stripOf (good).isValid());

    struct Case
    {
        const char* name;
        std::function<void (juce::MemoryBlock&)> damage;
    };
    constexpr int table = 16 + 1024; // after the header and the palette
    const Case wholeStripCases[] = {
        { "wrong magic", [] (juce::MemoryBlock& b) { b[0] = 'X'; } },
        { "the earlier layout, a PNG per frame", [] (juce::MemoryBlock& b) { b[3] = 'S'; } },
        { "cut inside the header", [] (juce::MemoryBlock& b) { b.setSize (10); } },
        { "cut inside the palette", [] (juce::MemoryBlock& b) { b.setSize (500); } },
        { "cut inside the table", [] (juce::MemoryBlock& b) { b.setSize (table + 6); } },
        { "cut inside the last frame", [] (juce::MemoryBlock& b) { b.setSize (b.getSize() - 5); } },
        { "no frames", [] (juce::MemoryBlock& b) { b[12] = 0; } },
        { "zero width", [] (juce::MemoryBlock& b) { b[4] = 0; } },
        { "a frame past the end", [] (juce::MemoryBlock& b) { b[table + 4] = (char) 0xff; b[table + 5] = (char) 0x7f; } },
        { "offsets out of order", [] (juce::MemoryBlock& b) { b[table + 4] = 27; b[table + 5] = 0; } },
    };
    for (const auto& c : wholeStripCases)
    {
        auto damaged = good;
        c.damage (damaged);
        EXPECT_TRUE (stripOf (damaged).isNull()) << c.name;
    }
    EXPECT_TRUE (FilmStrip::fromStoredFrames (nullptr, 100).isNull());

    // A frame whose record does not decode, or does not fit the frame, is empty; the others still show.
    const auto base = zlibOf (allRed.data(), allRed.size());
    const auto blue = frameRecord (allRed, Indices (32, 2));
    const juce::uint8 allDiffer[] = { 0xff, 0xff, 0xff, 0xff }; // but no indices follow
    const juce::uint8 noneDiffer[] = { 0, 0, 0, 0, 2 };         // one index too many
    Indices tooLong (4 + 32 + 1, 0);                            // more than a frame holds
    juce::MemoryBlock cutShort (blue.getData(), blue.getSize() - 3);
    const auto mixed = storedStrip (8, 4, palette,
                                    { base, juce::MemoryBlock ("not zlib at all", 15), blue, cutShort,
                                      zlibOf (allDiffer, sizeof (allDiffer)), zlibOf (noneDiffer, sizeof (noneDiffer)),
                                      zlibOf (tooLong.data(), tooLong.size()) });
    const auto strip = stripOf (mixed);
    ASSERT_TRUE (strip.isValid());
    EXPECT_TRUE (strip.getFrame (0).isNull());
    EXPECT_EQ (strip.getFrame (1).getPixelAt (0, 0), juce::Colours::blue);
    for (int k : { 2, 3, 4, 5 })
        EXPECT_TRUE (strip.getFrame (k).isNull()) << k;

    juce::Image canvas (juce::Image::ARGB, 16, 16, true);
    {
        juce::Graphics g (canvas);
        for (int k : { 0, 2, 3, 4, 5 })
            strip.drawFrame (g, k, canvas.getBounds());
    }
    EXPECT_TRUE (isBlank (canvas));

    // a damaged base leaves every frame empty
    const Indices shortBase (31, 1);
    const auto noBaseData = storedStrip (8, 4, palette, { zlibOf (shortBase.data(), shortBase.size()), blue });
    const auto noBase = stripOf (noBaseData); // a strip reads its data where it lies, as embedded data does
    ASSERT_TRUE (noBase.isValid());
    EXPECT_TRUE (noBase.getFrame (0).isNull());
}

TEST (StoredFrames, ControlsWithAnUndecodableFrameDrawNothing)
{
    std::vector<juce::MemoryBlock> records (130, juce::MemoryBlock ("\x78\x9c broken", 9));
    const auto data = storedStrip (153, 153, palette, records);
    const auto broken = stripOf (data);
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
