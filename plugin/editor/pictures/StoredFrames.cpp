/*
 * Reads a film strip stored as a palette, a base frame and one delta record per frame. Each record
 * is a zlib stream located through a table of n + 2 little-endian offsets; the last offset marks
 * where the last frame's record ends. The constructor keeps the pointer only after the header
 * checks out and the offsets never decrease and stay within the data, so every later read relies
 * on the table. decodeFrame inflates the base and the frame's record, then walks the pixels in row
 * order. Where the frame's mask bit is set it takes a palette index from the record, and elsewhere
 * from the base.
 */
#include "editor/pictures/StoredFrames.h"

#include <zlib.h>

namespace
{
constexpr int headerBytes = 16;    // "T2FD", width, frame height, frame count
constexpr int paletteBytes = 1024; // 256 x r, g, b, a
constexpr int tableStart = headerBytes + paletteBytes;
constexpr juce::uint32 maxSide = 16384, maxFrames = 1 << 16;

juce::uint32 readLittleEndian (const char* p) noexcept
{
    return juce::ByteOrder::littleEndianInt (p);
}
} // namespace

StoredFrames::StoredFrames (const char* d, int s)
{
    if (d == nullptr || s < tableStart || std::memcmp (d, "T2FD", 4) != 0)
        return;

    const auto w = readLittleEndian (d + 4);
    const auto h = readLittleEndian (d + 8);
    const auto n = readLittleEndian (d + 12);
    // The table must fit: for n = 3 it ends at 1040 + 4 x 5 = 1060, so the data must hold at least
    // 1060 bytes.
    if (w == 0 || h == 0 || w > maxSide || h > maxSide || n == 0 || n > maxFrames
        || (juce::int64) tableStart + 4 * ((juce::int64) n + 2) > s)
        return;

    // every record (the base, then each frame) must lie inside the data, after the table, in order
    auto previous = (juce::uint32) tableStart + 4 * (n + 2);
    for (juce::uint32 k = 0; k < n + 2; ++k)
    {
        const auto at = readLittleEndian (d + tableStart + 4 * k);
        if (at < previous || at > (juce::uint32) s)
            return;
        previous = at;
    }

    data = d;
    size = s;
    width = (int) w;
    frameHeight = (int) h;
    numFrames = (int) n;
}

juce::uint32 StoredFrames::offset (int record) const noexcept
{
    return readLittleEndian (data + tableStart + 4 * record);
}

const char* StoredFrames::getRecord (int index) const noexcept
{
    // Record 0 is the base, so frame index's record is record index + 1.
    return juce::isPositiveAndBelow (index, numFrames) ? data + offset (index + 1) : nullptr;
}

bool StoredFrames::inflate (int record, juce::uint8* dest, size_t capacity, size_t& length) const
{
    const auto begin = offset (record);
    auto destLength = (uLongf) capacity;
    const auto result = uncompress (dest, &destLength, reinterpret_cast<const Bytef*> (data + begin),
                                    (uLong) (offset (record + 1) - begin));
    length = (size_t) destLength;
    return result == Z_OK;
}

juce::Image StoredFrames::decodeFrame (int index) const
{
    if (! juce::isPositiveAndBelow (index, numFrames))
        return {};

    const auto pixels = (size_t) width * (size_t) frameHeight;
    const auto maskBytes = (pixels + 7) / 8;

    juce::HeapBlock<juce::uint8> base (pixels);
    size_t baseLength = 0;
    // The base must inflate to exactly one palette index per pixel, no more and no fewer.
    if (! inflate (0, base, pixels, baseLength) || baseLength != pixels)
        return {};

    // the record holds the mask of differing pixels, then one index per differing pixel
    juce::HeapBlock<juce::uint8> record (maskBytes + pixels);
    size_t recordLength = 0;
    // The capacity covers the worst case, in which every pixel differs: a 10 x 3 frame has 30
    // pixels, a 4-byte mask, and room for 34 bytes.
    if (! inflate (index + 1, record, maskBytes + pixels, recordLength) || recordLength < maskBytes)
        return {};
    const juce::uint8* mask = record;
    const juce::uint8* changed = record + maskBytes;
    const juce::uint8* const changedEnd = record + recordLength;

    // the same pixels as a PNG decoder gives: straight colours, premultiplied
    juce::PixelARGB colours[256];
    const auto* palette = reinterpret_cast<const juce::uint8*> (data + headerBytes);
    for (int i = 0; i < 256; ++i, palette += 4)
    {
        // The palette stores r, g, b, a, while setARGB takes alpha first.
        colours[i].setARGB (palette[3], palette[0], palette[1], palette[2]);
        colours[i].premultiply();
    }

    juce::Image image (juce::Image::ARGB, width, frameHeight, false);
    {
        const juce::Image::BitmapData bits (image, juce::Image::BitmapData::writeOnly);
        size_t p = 0;
        for (int y = 0; y < frameHeight; ++y)
        {
            auto* line = bits.getLinePointer (y);
            for (int x = 0; x < width; ++x, ++p, line += bits.pixelStride)
            {
                juce::uint8 colour = base[p];
                // Mask bits run most significant first: pixel 10 reads mask byte 1, bit 0x80 >> 2
                // = 0x20.
                if ((mask[p >> 3] & (0x80u >> (p & 7))) != 0)
                {
                    // The mask still marks pixels as changed after all the indices are used up, so
                    // the record is damaged.
                    if (changed == changedEnd)
                        return {};
                    colour = *changed++;
                }
                *reinterpret_cast<juce::PixelARGB*> (line) = colours[colour];
            }
        }
    }
    // a record with indices left over does not belong to this strip
    return changed == changedEnd ? image : juce::Image();
}
