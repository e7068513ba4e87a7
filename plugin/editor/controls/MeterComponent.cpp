#include "editor/controls/MeterComponent.h"

#include <BinaryData.h>

namespace
{
constexpr double repaintIntervalMs = 33.0; // about 30 pictures a second while the level moves
} // namespace

MeterComponent::MeterComponent (GuipluginAudioProcessor::Level& left, GuipluginAudioProcessor::Level& right)
    : leftStrip (left.primary, 1.0f), rightStrip (right.primary, 1.0f)
{
    leftStrip.filmStrip = FilmStrip::fromStoredFrames (BinaryData::meter_left_strip_frames, BinaryData::meter_left_strip_framesSize);
    rightStrip.filmStrip = FilmStrip::fromStoredFrames (BinaryData::meter_right_strip_frames, BinaryData::meter_right_strip_framesSize);

    for (auto* strip : { &leftStrip, &rightStrip })
    {
        strip->followValue (repaintIntervalMs);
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
