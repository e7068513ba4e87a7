#pragma once

#include "editor/pictures/FilmStrip.h"

#include <atomic>
#include <cstdint>
#include <limits>

/** Shows the frame of a vertical film strip chosen by a shared value, following the value on
    the display's frame callback.

    Value v selects frame trunc (max (0, v) * frames), limited to the last frame, so values
    0..1 cover the frames evenly. The frame is drawn stretched over the whole component at
    `opacity`. The owner assigns `filmStrip`, calls followValue() and keeps `value` alive for as
    long as the component exists; the value may be written from any thread. The check runs in
    the frame callback the window system drives anyway, so following costs no wake-ups of its
    own, and it repaints only when the value has moved to another frame than the one on
    screen: a steady value (silence, a stopped transport) costs no drawing.
*/
class FilmStripComponent : public juce::Component
{
public:
    FilmStripComponent (std::atomic<float>& value, float opacity);

    void paint (juce::Graphics&) override;

    /** Checks the value at every frame of the display the component is shown on, repainting
        at most once every minimumIntervalMs. */
    void followValue (double minimumIntervalMs);

    /** One frame's check at time nowMs (milliseconds, any steadily rising clock): asks for a
        repaint, and returns true, when the value has moved to another frame than the one on
        screen and the last repaint asked for is at least the interval old. */
    bool checkValue (double nowMs);

    /** Frame shown for `v` with `frames` frames (at least 1). */
    static std::uint64_t frameIndexFor (float v, std::uint64_t frames);

    std::atomic<float>& value;
    FilmStrip filmStrip;
    float opacity;

private:
    int frameFor (float v) const;

    int paintedFrame = -1;
    double minimumInterval = 0.0;
    double lastRepaintMs = -std::numeric_limits<double>::infinity();
    juce::VBlankAttachment frameCallback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilmStripComponent)
};
