/*
 * Gives access to the frames of a vertical film strip. The strip is held either as one image cut
 * into equal frames or as separately stored PNG frames behind a header and an offset table.
 * fromStoredFrames validates that layout and keeps only the pointer, so the data must outlive the
 * strip. getFrame cuts out or decodes one frame through PictureCache, and drawFrame and assemble
 * build on it.
 */
#include "editor/FilmStrip.h"

#include "editor/PictureCache.h"

namespace
{
constexpr int headerBytes = 16; // "T2FS", width, frame height, frame count
constexpr int maxFrames = 1 << 16;

juce::uint32 readLittleEndian (const char* p) noexcept
{
    return juce::ByteOrder::littleEndianInt (p);
}
} // namespace

FilmStrip FilmStrip::fromStoredFrames (const char* data, int size)
{
    if (data == nullptr || size < headerBytes || std::memcmp (data, "T2FS", 4) != 0)
        return {};

    const auto w = readLittleEndian (data + 4);
    const auto h = readLittleEndian (data + 8);
    const auto n = readLittleEndian (data + 12);

    // The offset table holds n + 1 entries after the header, and frame k runs from entry k to
    // entry k + 1. With n = 2 the table ends at byte 28, which must not exceed size.
    if (w == 0 || h == 0 || w > 16384 || h > 16384 || n == 0 || n > (juce::uint32) maxFrames
        || (juce::int64) headerBytes + 4 * ((juce::int64) n + 1) > size)
        return {};

    // every frame must lie inside the data, after the table, in order
    auto previous = (juce::uint32) (headerBytes + 4 * (n + 1));
    for (juce::uint32 k = 0; k <= n; ++k)
    {
        const auto offset = readLittleEndian (data + headerBytes + 4 * k);
        if (offset < previous || offset > (juce::uint32) size)
            return {};
        previous = offset;
    }

    FilmStrip strip;
    strip.width = (int) w;
    strip.frameHeight = (int) h;
    strip.numFrames = (int) n;
    strip.stored = data;
    return strip;
}

FilmStrip FilmStrip::fromImage (const juce::Image& wholeStrip, int frames)
{
    if (wholeStrip.isNull() || frames <= 0 || wholeStrip.getHeight() / frames == 0)
        return {};

    FilmStrip strip;
    strip.width = wholeStrip.getWidth();
    // Integer division drops leftover rows, so 301 rows in 4 frames give 75-row frames and one
    // unused row.
    strip.frameHeight = wholeStrip.getHeight() / frames;
    strip.numFrames = frames;
    strip.whole = wholeStrip;
    return strip;
}

juce::Image FilmStrip::getFrame (int index) const
{
    if (! juce::isPositiveAndBelow (index, numFrames))
        return {};

    if (stored == nullptr)
        return whole.getClippedImage ({ 0, index * frameHeight, width, frameHeight });

    const char* entry = stored + headerBytes + 4 * index;
    const auto begin = readLittleEndian (entry);
    const auto end = readLittleEndian (entry + 4);
    // Frames decoded here are shared through the cache's byte budget, so a frame drawn again is
    // decoded only once while it stays cached.
    auto frame = PictureCache::getInstance()->getFrame (stored + begin, end - begin);

    // a frame of another size would be drawn from the wrong place of the face
    if (frame.getWidth() != width || frame.getHeight() != frameHeight)
        return {};

    return frame;
}

void FilmStrip::drawFrame (juce::Graphics& g, int index, juce::Rectangle<int> area) const
{
    const auto frame = getFrame (index);
    if (frame.isNull())
        return;

    g.drawImage (frame, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                 0, 0, frame.getWidth(), frame.getHeight());
}

juce::Image FilmStrip::assemble() const
{
    if (isNull())
        return {};

    juce::Image strip (juce::Image::ARGB, width, frameHeight * numFrames, true);
    juce::Graphics g (strip);
    // The strip starts fully transparent, so the rows of a frame that decodes to nothing stay
    // clear.
    for (int k = 0; k < numFrames; ++k)
        g.drawImageAt (getFrame (k), 0, k * frameHeight);
    return strip;
}

bool FilmStrip::operator== (const FilmStrip& other) const noexcept
{
    // Stored strips are equal when they point at the same data, not when their bytes match.
    return numFrames == other.numFrames && stored == other.stored && whole == other.whole;
}
