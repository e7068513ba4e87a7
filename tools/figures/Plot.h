#pragma once

#include <juce_graphics/juce_graphics.h>

/** A small line chart drawn with JUCE's graphics into a PNG, for the manual's figures. */
class Plot
{
public:
    struct Series
    {
        juce::String label;
        std::vector<float> x, y;
    };

    Plot (juce::String title, juce::String xLabel, juce::String yLabel, bool logX,
          juce::Range<float> xRange, juce::Range<float> yRange);

    void add (Series s) { series.push_back (std::move (s)); }

    /** Writes the chart as a PNG; false when the file cannot be written. */
    bool save (const juce::File& file) const;

private:
    juce::String title, xLabel, yLabel;
    bool logX;
    juce::Range<float> xRange, yRange;
    std::vector<Series> series;
};
