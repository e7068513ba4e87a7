/*
 * Shows two meter bars as film strips, each following the primary value of its channel's level and
 * drawn at full opacity.
 */
#include "editor/MeterComponent.h"

#include <BinaryData.h>

namespace
{
constexpr int meterFrames = 15;
constexpr int repaintIntervalMs = 33;
} // namespace

MeterComponent::MeterComponent (GuipluginAudioProcessor::Level& left, GuipluginAudioProcessor::Level& right)
    : leftStrip (left.primary, 1.0f), rightStrip (right.primary, 1.0f)
{
    leftStrip.filmStrip = juce::ImageCache::getFromMemory (BinaryData::meter_left_strip_png, BinaryData::meter_left_strip_pngSize);
    rightStrip.filmStrip = juce::ImageCache::getFromMemory (BinaryData::meter_right_strip_png, BinaryData::meter_right_strip_pngSize);

    for (auto* strip : { &leftStrip, &rightStrip })
    {
        strip->numFrames = meterFrames;
        // Each strip runs its own timer. The timer repaints only when the value has moved to
        // another frame, and it slows down after a quiet spell.
        strip->startTimer (repaintIntervalMs);
        addAndMakeVisible (*strip);
    }
}

MeterComponent::~MeterComponent() = default;

void MeterComponent::resized()
{
    // Fixed pixels: the bars sit over the captions printed on the face, whatever our size.
    leftStrip.setBounds (0, 0, 242, 40);
    rightStrip.setBounds (527, 0, 242, 40);
}
