#include "editor/FilmStripComponent.h"

FilmStripComponent::FilmStripComponent (std::atomic<float>& v, float o)
    : value (v), opacity (o)
{
}

FilmStripComponent::~FilmStripComponent()
{
    stopTimer();
}

std::uint64_t FilmStripComponent::frameIndexFor (float v, std::uint64_t frames)
{
    v = juce::jmax (0.0f, v);
    // compared as a float before converting, so a huge value cannot overflow the conversion
    const float scaled = v * (float) frames;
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

void FilmStripComponent::timerCallback()
{
    if (filmStrip.isNull())
        return;

    if (frameFor (value.load()) != paintedFrame)
    {
        repaint();
        quietTicks = 0;
        if (restInterval > 0)
        {
            startTimer (restInterval / restSlowdown);
            restInterval = 0;
        }
    }
    else if (restInterval == 0 && ++quietTicks >= ticksBeforeResting)
    {
        // A meter at rest (silence, a stopped transport) is looked at less often, so an idle
        // editor hardly wakes up; the first change brings the owner's rate back.
        restInterval = getTimerInterval() * restSlowdown;
        startTimer (restInterval);
    }
}
