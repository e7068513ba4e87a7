/*
 * Maps a shared float to a film-strip frame and paints that frame, recording it in paintedFrame.
 * On each display frame callback, checkValue() compares the value's current frame with
 * paintedFrame and asks for a repaint only when they differ and the minimum interval has passed.
 */
#include "editor/pictures/FilmStripComponent.h"

FilmStripComponent::FilmStripComponent (std::atomic<float>& v, float o)
    : value (v), opacity (o)
{
}

std::uint64_t FilmStripComponent::frameIndexFor (float v, std::uint64_t frames)
{
    v = juce::jmax (0.0f, v);
    // compared as a float before converting, so a huge value cannot overflow the conversion
    const float scaled = v * (float) frames;
    // With 10 frames, v = 0.5 gives scaled 5 and frame 5, while v = 1 gives scaled 10, which is at
    // least last (9), so frame 9.
    const std::uint64_t last = frames - 1;
    if (scaled >= (float) last)
        return last;
    return (std::uint64_t) scaled;
}

int FilmStripComponent::frameFor (float v) const
{
    return (int) frameIndexFor (v, (std::uint64_t) filmStrip.getNumFrames());
}

void FilmStripComponent::paint (juce::Graphics& g)
{
    if (filmStrip.isNull())
        return;

    paintedFrame = frameFor (value.load());
    g.setOpacity (opacity);
    filmStrip.drawFrame (g, paintedFrame, getLocalBounds());
}

void FilmStripComponent::followValue (double minimumIntervalMs)
{
    minimumInterval = minimumIntervalMs;
    frameCallback = juce::VBlankAttachment (this, [this] { checkValue (juce::Time::getMillisecondCounterHiRes()); });
}

bool FilmStripComponent::checkValue (double nowMs)
{
    if (filmStrip.isNull() || frameFor (value.load()) == paintedFrame)
        return false;

    if (nowMs - lastRepaintMs < minimumInterval)
        return false;

    repaint();
    // The time is taken when the repaint is asked for, not when paint() runs, so the interval
    // spaces out the requests.
    lastRepaintMs = nowMs;
    return true;
}
