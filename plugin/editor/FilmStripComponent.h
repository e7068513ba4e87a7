#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdint>

/** Shows the frame of a vertical film strip chosen by a shared value, repainting on a timer.

    Value v selects frame trunc (max (0, v) * numFrames), limited to the last frame, so values
    0..1 cover the frames evenly. The frame is drawn stretched over the whole component at
    `opacity`. The owner assigns `filmStrip` and `numFrames`, starts the timer (e.g. 33 ms) and
    keeps `value` alive for as long as the component exists; the value may be written from any
    thread.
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
    juce::Image filmStrip;
    std::uint64_t numFrames = 0;
    float opacity;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilmStripComponent)
};
