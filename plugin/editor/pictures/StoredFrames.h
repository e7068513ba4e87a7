#pragma once

#include <juce_graphics/juce_graphics.h>

/** A film strip as resources/art stores it for the editor: one base frame (each pixel's most
    common colour over all frames) and, per frame, which pixels differ from the base and their
    colours, all as 8-bit palette indices in zlib streams behind a header with the width, frame
    height, frame count, the palette and a table of offsets (resources/art/storedframes.py
    describes the layout).

    Each frame decodes on its own, from the base and its own record. The data is only read,
    and must outlive this object.
*/
class StoredFrames
{
public:
    /** Reads the header and the offset table; isValid() is false if they are damaged. */
    StoredFrames (const char* data, int size);

    bool isValid() const noexcept { return numFrames > 0; }
    int getWidth() const noexcept { return width; }
    int getFrameHeight() const noexcept { return frameHeight; }
    int getNumFrames() const noexcept { return numFrames; }

    /** The address of frame `index`'s record: a key that differs for every frame of every strip. */
    const char* getRecord (int index) const noexcept;

    /** Frame `index` as premultiplied ARGB; empty if out of range or its data is damaged. */
    juce::Image decodeFrame (int index) const;

private:
    juce::uint32 offset (int record) const noexcept;
    bool inflate (int record, juce::uint8* dest, size_t capacity, size_t& length) const;

    const char* data = nullptr;
    int size = 0, width = 0, frameHeight = 0, numFrames = 0;
};
