/*
 * Holds a film strip either as embedded frame-by-frame data or as one whole picture, and hands out
 * single frames. getFrame cuts a frame from the whole picture, or for embedded data asks
 * PictureCache for the frame keyed by its record, decoding it on first request. drawFrame and
 * assemble both go through getFrame.
 */
#include "editor/pictures/FilmStrip.h"

#include "editor/pictures/PictureCache.h"

FilmStrip FilmStrip::fromStoredFrames (const char* data, int size)
{
    const StoredFrames frames (data, size);
    if (! frames.isValid())
        return {};

    FilmStrip strip;
    strip.width = frames.getWidth();
    strip.frameHeight = frames.getFrameHeight();
    strip.numFrames = frames.getNumFrames();
    strip.stored = frames;
    return strip;
}

FilmStrip FilmStrip::fromImage (const juce::Image& wholeStrip, int frames)
{
    // A frame count larger than the picture's height would give frames 0 pixels tall, so it yields
    // an empty strip. Rows left over by the division are never shown: 1000 rows in 3 frames gives
    // 333-row frames.
    if (wholeStrip.isNull() || frames <= 0 || wholeStrip.getHeight() / frames == 0)
        return {};

    FilmStrip strip;
    strip.width = wholeStrip.getWidth();
    strip.frameHeight = wholeStrip.getHeight() / frames;
    strip.numFrames = frames;
    strip.whole = wholeStrip;
    return strip;
}

juce::Image FilmStrip::getFrame (int index) const
{
    // An index outside 0 to numFrames - 1 gives an empty image, and an empty strip has no valid
    // index at all.
    if (! juce::isPositiveAndBelow (index, numFrames))
        return {};

    if (! stored.isValid())
        return whole.getClippedImage ({ 0, index * frameHeight, width, frameHeight });

    return PictureCache::getInstance()->getFrame (stored.getRecord (index),
                                                  [this, index] { return stored.decodeFrame (index); });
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

    // The picture starts cleared to transparent, so frames that fail to decode leave transparent
    // gaps.
    juce::Image strip (juce::Image::ARGB, width, frameHeight * numFrames, true);
    juce::Graphics g (strip);
    for (int k = 0; k < numFrames; ++k)
        g.drawImageAt (getFrame (k), 0, k * frameHeight);
    return strip;
}

bool FilmStrip::operator== (const FilmStrip& other) const noexcept
{
    // Equality compares the frame count, the record of frame 0 and the whole picture; it does not
    // compare pixels.
    return numFrames == other.numFrames && stored.getRecord (0) == other.stored.getRecord (0)
           && whole == other.whole;
}
