/*
 * Keeps decoded images and typefaces under one lock, each keyed by the address of its source
 * bytes. Film-strip frames live in a hash map whose entries hold an iterator into drawOrder, a
 * list with the most recently drawn key first. A hit moves that key to the front; a miss decodes,
 * adds the frame's bytes to the running total, then drops keys from the back until the total fits
 * the budget. Pictures and typefaces are stored on first request and never dropped.
 */
#include "editor/pictures/PictureCache.h"

#include <png.h>

JUCE_IMPLEMENT_SINGLETON (PictureCache)

namespace
{
/** Decodes a PNG into the same pixels as JUCE's loader (premultiplied ARGB when the file has
    alpha, RGB otherwise). libpng's simplified API is used because it recovers from a damaged
    file itself; JUCE's loader, built on the system's libpng, crashes on one. */
juce::Image decodePng (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return {};

    png_image png {};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory (&png, data, size) == 0)
        return {};

    const bool hasAlpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // Whatever the file's own format, libpng is asked for 8-bit RGBA, so the buffer is always
    // width x height x 4 bytes and the copy loop only branches on whether the source had alpha.
    png.format = PNG_FORMAT_RGBA;
    const auto width = (int) png.width, height = (int) png.height;
    // The side limit caps the buffer at 16384 x 16384 x 4 bytes, which is 1 GiB.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
    {
        png_image_free (&png);
        return {};
    }

    juce::HeapBlock<juce::uint8> rgba ((size_t) width * (size_t) height * 4);
    if (png_image_finish_read (&png, nullptr, rgba.get(), 0, nullptr) == 0)
    {
        png_image_free (&png);
        return {};
    }

    juce::Image image (hasAlpha ? juce::Image::ARGB : juce::Image::RGB, width, height, false);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
    {
        const auto* src = rgba.get() + (size_t) y * (size_t) width * 4;
        auto* dest = pixels.getLinePointer (y);
        for (int x = 0; x < width; ++x, src += 4, dest += pixels.pixelStride)
        {
            if (hasAlpha)
            {
                auto* p = reinterpret_cast<juce::PixelARGB*> (dest);
                p->setARGB (src[3], src[0], src[1], src[2]);
                p->premultiply();
            }
            else
            {
                reinterpret_cast<juce::PixelRGB*> (dest)->setARGB (0xff, src[0], src[1], src[2]);
            }
        }
    }
    return image;
}

size_t bytesOf (const juce::Image& image)
{
    if (image.isNull())
        return 0;
    // Counts 4 bytes per pixel with alpha and 3 without, so a 200 x 100 RGB frame counts 60000
    // bytes against the budget.
    return (size_t) image.getWidth() * (size_t) image.getHeight() * (image.hasAlphaChannel() ? 4u : 3u);
}
} // namespace

PictureCache::~PictureCache()
{
    clearSingletonInstance();
}

juce::Image PictureCache::getFrame (const void* png, size_t size)
{
    return getFrame (png, [png, size] { return decodePng (png, size); });
}

juce::Image PictureCache::getFrame (const void* key, const std::function<juce::Image()>& decode)
{
    const juce::ScopedLock sl (lock);

    if (auto found = frames.find (key); found != frames.end())
    {
        // splice relinks the node in place, so the iterator stored in the entry's age stays valid.
        drawOrder.splice (drawOrder.begin(), drawOrder, found->second.age);
        return found->second.image;
    }

    // The decode runs while the lock is held, so another thread asking for any image waits for it.
    auto image = decode();
    ++framesDecoded;
    const auto bytes = bytesOf (image);
    drawOrder.push_front (key);
    // An empty image from a failed decode is stored too, at 0 bytes, so that key is never decoded
    // again.
    frames.emplace (key, Frame { image, bytes, drawOrder.begin() });
    frameBytes += bytes;
    trimFrames();
    return image;
}

void PictureCache::trimFrames()
{
    // the frame just drawn (at the front) always stays, however large
    while (frameBytes > frameBudget && drawOrder.size() > 1)
    {
        // drawOrder and frames are filled, trimmed and cleared together, so the key at the back is
        // always in the map.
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

    // Returns the stored copy, so a failed decode is cached as an empty image like any other.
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
    // Lowering the budget trims straight away; raising it brings back nothing already dropped.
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
    // Images already handed out keep their pixels, since juce::Image shares them by reference
    // count.
    frames.clear();
    drawOrder.clear();
    frameBytes = 0;
}
