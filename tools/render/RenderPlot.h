#pragma once

#include "OfflineRender.h"

#include <juce_graphics/juce_graphics.h>

/** A picture of a render: input and output level over time, the VCA's gain reduction under it. */
juce::Image plotRender (const RenderStats& stats, double sampleRate, int width = 1200, int height = 520);
