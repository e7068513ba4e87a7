#pragma once

#include "editor/pictures/FilmStripComponent.h"
#include "PluginProcessor.h"

/** The stereo output meter: two 15-frame segment bars at fixed pixel places, each following
    the `primary` value of one published Level (a linear peak, 1.0 = full scale). */
class MeterComponent : public juce::Component
{
public:
    MeterComponent (GuipluginAudioProcessor::Level& left, GuipluginAudioProcessor::Level& right);
    ~MeterComponent() override;

    void resized() override;

    FilmStripComponent leftStrip;
    FilmStripComponent rightStrip;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterComponent)
};
