#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <list>
#include <unordered_map>

/** The editor's decoded pictures and its font, shared by every editor in the process.

    Film-strip frames are decoded the first time they are drawn and kept while they fit in a
    byte budget; when it overflows, the frames drawn least recently go first, so the frames on
    screen stay. Pictures shown whole (the background, the buttons) and the font are decoded once
    and kept until the process shuts JUCE down. Everything is keyed by the address of the
    embedded bytes. A picture that fails to decode is remembered as an empty image and is not
    decoded again.

    Used on the message thread; the lock only guards against a host that paints from elsewhere.
*/
class PictureCache : private juce::DeletedAtShutdown
{
public:
    /** A film-strip frame: a PNG decoded now or earlier; empty if it cannot be decoded. */
    juce::Image getFrame (const void* png, size_t size);

    /** A film-strip frame made by `decode` the first time it is asked for under `key` (the
        address of its embedded data); `decode` gives an empty image if it cannot. */
    juce::Image getFrame (const void* key, const std::function<juce::Image()>& decode);

    /** A picture kept for the life of the process; empty if it cannot be decoded. */
    juce::Image getPicture (const void* png, size_t size);

    /** A typeface from font file bytes, made once; null (the caller falls back) if unusable. */
    juce::Typeface::Ptr getTypeface (const void* font, size_t size);

    /** Bytes of decoded frames kept at most (pictures and typefaces not counted). */
    void setFrameBudget (size_t bytes);
    size_t getFrameBytes() const;
    int getNumFramesDecoded() const;

    /** Drops every frame (pictures and typefaces stay). */
    void dropFrames();

    static constexpr size_t defaultFrameBudget = 32 * 1024 * 1024;

    ~PictureCache() override;

    // getInstance() makes the cache on first use; JUCE deletes it when it shuts down.
    JUCE_DECLARE_SINGLETON (PictureCache, false)

private:
    PictureCache() = default;

    struct Frame
    {
        juce::Image image;
        size_t bytes;
        std::list<const void*>::iterator age;
    };

    void trimFrames();

    juce::CriticalSection lock;
    std::unordered_map<const void*, Frame> frames;
    std::list<const void*> drawOrder; // most recently drawn first
    size_t frameBytes = 0, frameBudget = defaultFrameBudget;
    int framesDecoded = 0;
    std::unordered_map<const void*, juce::Image> pictures;
    std::unordered_map<const void*, juce::Typeface::Ptr> typefaces;

    JUCE_DECLARE_NON_COPYABLE (PictureCache)
};
