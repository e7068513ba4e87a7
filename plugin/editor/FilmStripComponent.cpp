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

void FilmStripComponent::paint (juce::Graphics& g)
{
    if (filmStrip.isNull() || numFrames == 0)
        return;

    const auto i = frameIndexFor (value.load(), numFrames);
    const int frameHeight = filmStrip.getHeight() / (int) numFrames;

    g.setOpacity (opacity);
    g.drawImage (filmStrip, 0, 0, getWidth(), getHeight(),
                 0, (int) i * frameHeight, filmStrip.getWidth(), frameHeight);
}

void FilmStripComponent::timerCallback()
{
    repaint();
}
