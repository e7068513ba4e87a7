#pragma once

#include "editor/FilmStrip.h"

#include <atomic>
#include <cstdint>

/** Shows the frame of a vertical film strip chosen by a shared value, repainting on a timer.

    Value v selects frame trunc (max (0, v) * frames), limited to the last frame, so values
    0..1 cover the frames evenly. The frame is drawn stretched over the whole component at
    `opacity`. The owner assigns `filmStrip`, starts the timer (e.g. 33 ms) and keeps `value`
    alive for as long as the component exists; the value may be written from any thread. The
    timer repaints only when the value has moved to another frame than the one on screen, so a
    steady value costs no drawing, and after 30 ticks without a change it runs 4 times slower
    until the frame changes again.
*/
class FilmStripComponent : public juce::Component,
                           public juce::Timer
{
public:
    FilmStripComponent (std::atomic<float>& value, float opacity);
    ~FilmStripComponent() override;

    void paint (juce::Graphics&) override;
    void timerCallback() override;

    /** Frame shown for `v` with `frames` frames (at least 1). */
    static std::uint64_t frameIndexFor (float v, std::uint64_t frames);

    std::atomic<float>& value;
    FilmStrip filmStrip;
    float opacity;

private:
    int frameFor (float v) const;

    static constexpr int ticksBeforeResting = 30, restSlowdown = 4;

    int paintedFrame = -1;
    int quietTicks = 0;
    int restInterval = 0; // the slowed timer interval while at rest, 0 while running at full rate

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilmStripComponent)
};
