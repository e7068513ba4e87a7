/*
 * Decodes embedded PNGs and fonts once and hands out the results, keyed by the data's address. One
 * lock guards every call, so callers on any thread share the same maps. Film-strip frames are kept
 * in order of last use and dropped oldest first beyond a byte budget. Pictures and typefaces stay
 * until the cache is destroyed.
 */
#include "editor/PictureCache.h"

JUCE_IMPLEMENT_SINGLETON (PictureCache)

namespace
{
juce::Image decodePng (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return {};

    juce::MemoryInputStream stream (data, size, false);
    juce::PNGImageFormat png;
    if (! png.canUnderstand (stream))
        return {};

    stream.setPosition (0);
    return png.decodeImage (stream);
}

size_t bytesOf (const juce::Image& image)
{
    if (image.isNull())
        return 0;
    // This is an estimate of the decoded size: a 100 by 50 picture with alpha counts as 20000
    // bytes.
    return (size_t) image.getWidth() * (size_t) image.getHeight() * (image.hasAlphaChannel() ? 4u : 3u);
}
} // namespace

PictureCache::~PictureCache()
{
    clearSingletonInstance();
}

juce::Image PictureCache::getFrame (const void* png, size_t size)
{
    const juce::ScopedLock sl (lock);

    if (auto found = frames.find (png); found != frames.end())
    {
        // Moving the hit to the front marks it as the most recently drawn frame.
        drawOrder.splice (drawOrder.begin(), drawOrder, found->second.age);
        return found->second.image;
    }

    auto image = decodePng (png, size);
    // A failed decode is cached too, as a null image of zero bytes, and it still counts as a
    // decode.
    ++framesDecoded;
    const auto bytes = bytesOf (image);
    drawOrder.push_front (png);
    frames.emplace (png, Frame { image, bytes, drawOrder.begin() });
    frameBytes += bytes;
    trimFrames();
    return image;
}

void PictureCache::trimFrames()
{
    // the frame just drawn (at the front) always stays, however large
    while (frameBytes > frameBudget && drawOrder.size() > 1)
    {
        // The back of drawOrder is the frame drawn longest ago.
        const auto oldest = frames.find (drawOrder.back());
        frameBytes -= oldest->second.bytes;
        frames.erase (oldest);
        drawOrder.pop_back();
    }
}

juce::Image PictureCache::getPicture (const void* png, size_t size)
{
    const juce::ScopedLock sl (lock);

    if (auto found = pictures.find (png); found != pictures.end())
        return found->second;

    // A second call with the same address returns the first result, whatever size it passes.
    return pictures.emplace (png, decodePng (png, size)).first->second;
}

juce::Typeface::Ptr PictureCache::getTypeface (const void* font, size_t size)
{
    const juce::ScopedLock sl (lock);

    if (auto found = typefaces.find (font); found != typefaces.end())
        return found->second;

    return typefaces.emplace (font, juce::Typeface::createSystemTypefaceFor (font, size)).first->second;
}

void PictureCache::setFrameBudget (size_t bytes)
{
    const juce::ScopedLock sl (lock);
    frameBudget = bytes;
    trimFrames();
}

size_t PictureCache::getFrameBytes() const
{
    const juce::ScopedLock sl (lock);
    return frameBytes;
}

int PictureCache::getNumFramesDecoded() const
{
    const juce::ScopedLock sl (lock);
    return framesDecoded;
}

void PictureCache::dropFrames()
{
    const juce::ScopedLock sl (lock);
    frames.clear();
    drawOrder.clear();
    frameBytes = 0;
}
