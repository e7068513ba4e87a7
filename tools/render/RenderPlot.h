#pragma once

#include "OfflineRender.h"

#include <juce_graphics/juce_graphics.h>

/** A picture of a render: input and output level over time, and under it the gain reductions of
    the VCA (Pop), the FET (Crush) and both together. */
juce::Image plotRender (const RenderStats& stats, double sampleRate, int width = 1200, int height = 520);
