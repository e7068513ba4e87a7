#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/pictures/StoredFrames.h"

/** The frames of one film strip: equal frames stacked vertically, the first on top.

    A strip embedded frame by frame (StoredFrames, written by resources/art) decodes a frame only
    when it is first asked for, through the process-wide PictureCache, so every user of the same
    embedded strip shares its decoded frames. A strip can also be cut from one picture that holds
    all frames. A copy is cheap and refers to the same frames.

    An empty strip, embedded data that is not a strip, and a frame that fails to decode all give
    empty frames, which draw nothing.
*/
class FilmStrip
{
public:
    FilmStrip() = default;

    /** A strip embedded frame by frame; empty if `data` does not hold one. */
    static FilmStrip fromStoredFrames (const char* data, int size);

    /** A strip cut from one picture of `numFrames` frames (frame height = height / numFrames). */
    static FilmStrip fromImage (const juce::Image& wholeStrip, int numFrames);

    bool isNull() const noexcept { return numFrames == 0; }
    bool isValid() const noexcept { return numFrames > 0; }

    int getWidth() const noexcept { return width; }
    int getFrameHeight() const noexcept { return frameHeight; }
    int getNumFrames() const noexcept { return numFrames; }

    /** Frame `index` (0 = top) at its full size; empty if out of range or undecodable. */
    juce::Image getFrame (int index) const;

    /** Draws frame `index` scaled into `area`; draws nothing if the frame is empty. */
    void drawFrame (juce::Graphics&, int index, juce::Rectangle<int> area) const;

    /** All frames stacked into one picture, as the strip would be stored whole. */
    juce::Image assemble() const;

    /** True when both refer to the same stored frames or the same picture. */
    bool operator== (const FilmStrip&) const noexcept;
    bool operator!= (const FilmStrip& other) const noexcept { return ! operator== (other); }

private:
    int width = 0, frameHeight = 0, numFrames = 0;
    StoredFrames stored { nullptr, 0 }; // the embedded strip, or
    juce::Image whole;                  // the picture holding all frames
};
