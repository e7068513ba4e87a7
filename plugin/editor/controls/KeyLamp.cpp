#include "editor/controls/KeyLamp.h"
#include "editor/pictures/PictureCache.h"

#include <BinaryData.h>

KeyLamp::KeyLamp (const std::atomic<bool>& keyDriving, const std::atomic<unsigned>& publishedBlocks)
    : driving (keyDriving), playback (publishedBlocks, juce::Time::getMillisecondCounterHiRes())
{
    setInterceptsMouseClicks (false, false);
    update (juce::Time::getMillisecondCounterHiRes());
    frameCallback = juce::VBlankAttachment (this, [this] { update (juce::Time::getMillisecondCounterHiRes()); });
}

bool KeyLamp::update (double nowMs)
{
    const bool wanted = playback.isPlaying (nowMs, silentAfterMs) && driving.load (std::memory_order_relaxed);
    if (wanted == lit)
        return false;

    lit = wanted;
    repaint();
    return true;
}

void KeyLamp::paint (juce::Graphics& g)
{
    // Nothing without a key: the face stays as printed. Lit, a filled ring of the face's cyan
    // neon with its halo, and the word "key" beside it.
    if (! lit)
        return;

    const auto cyan = juce::Colour (0xff38e8f8);
    const auto bounds = getLocalBounds().toFloat();
    const float d = juce::jmin (bounds.getHeight(), 12.0f);
    const auto lamp = juce::Rectangle<float> (d, d).withCentre ({ bounds.getX() + bounds.getHeight() * 0.5f, bounds.getCentreY() });

    g.setColour (cyan.withAlpha (0.25f));
    g.fillEllipse (lamp.expanded (2.5f));
    g.setColour (cyan);
    g.fillEllipse (lamp.reduced (1.5f));
    g.drawEllipse (lamp.reduced (1.0f), 1.0f);

    auto typeface = PictureCache::getInstance()->getTypeface (BinaryData::menu_font_otf, (size_t) BinaryData::menu_font_otfSize);
    g.setFont ((typeface != nullptr ? juce::Font (typeface) : juce::Font()).withHeight (11.0f));
    g.setColour (juce::Colour (0xffc8cfe0)); // the pale grey of the face's printed captions
    g.drawText ("key", bounds.withTrimmedLeft (bounds.getHeight() + 3.0f), juce::Justification::centredLeft, false);
}
