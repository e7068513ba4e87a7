/*
 * Renders a line chart into an 820 by 470 PNG. It draws grey grid lines and tick labels placed by
 * niceTicks and written by tickText, then the frame, axis labels and bold title. Each entry of
 * series is drawn as a polyline clipped to the plot area in a palette colour, with a legend row
 * underneath. Only x can be logarithmic; y is always linear.
 */
#include "Plot.h"

#include <cmath>

namespace
{
const juce::Colour palette[] = { juce::Colour (0xff1f77b4), juce::Colour (0xffd62728), juce::Colour (0xff2ca02c),
                                 juce::Colour (0xffff7f0e), juce::Colour (0xff9467bd), juce::Colour (0xff8c564b) };

// On a log scale it marks 1, 2 and 5 times each decade from the one at or below the start;
// 20..20000 gives 20, 50, 100, 200 … 10000, 20000. The start must be positive.
std::vector<float> niceTicks (juce::Range<float> r, bool logScale)
{
    std::vector<float> ticks;
    if (logScale)
    {
        for (float decade = std::pow (10.0f, std::floor (std::log10 (r.getStart()))); decade <= r.getEnd(); decade *= 10.0f)
            for (float m : { 1.0f, 2.0f, 5.0f })
                if (decade * m >= r.getStart() && decade * m <= r.getEnd())
                    ticks.push_back (decade * m);
        return ticks;
    }
    // Linear steps aim at about eight intervals, rounded up to 1, 2, 2.5, 5 or 10 times a power of
    // ten: -24..6 has raw 3.75, so step 5 and ticks -20, -15 … 5.
    const float raw = r.getLength() / 8.0f;
    const float magnitude = std::pow (10.0f, std::floor (std::log10 (raw)));
    float step = magnitude;
    for (float m : { 1.0f, 2.0f, 2.5f, 5.0f, 10.0f })
        if (magnitude * m >= raw)
        {
            step = magnitude * m;
            break;
        }
    // The small allowance past the end keeps a last tick that float steps overshoot slightly, and
    // a value within a thousandth of a step of zero is written as exactly 0.
    for (float t = std::ceil (r.getStart() / step) * step; t <= r.getEnd() + step * 0.001f; t += step)
        ticks.push_back (std::abs (t) < step * 1.0e-3f ? 0.0f : t);
    return ticks;
}

// Whole thousands become "2k" or "20k", near-whole numbers print as integers, and anything else
// prints with two decimal places.
juce::String tickText (float v)
{
    if (std::abs (v) >= 1000.0f && std::fmod (v, 1000.0f) == 0.0f)
        return juce::String ((int) (v / 1000.0f)) + "k";
    if (std::abs (v - std::round (v)) < 1.0e-4f)
        return juce::String ((int) std::round (v));
    return juce::String (v, 2);
}
} // namespace

Plot::Plot (juce::String t, juce::String xl, juce::String yl, bool lx, juce::Range<float> xr, juce::Range<float> yr)
    : title (std::move (t)), xLabel (std::move (xl)), yLabel (std::move (yl)), logX (lx), xRange (xr), yRange (yr)
{
}

bool Plot::save (const juce::File& file) const
{
    const int width = 820, height = 470;
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::white);

    // The margins leave 70 px on the left for y ticks, 40 at the top for the title, 20 on the
    // right and 72 below for x ticks, the x label and the legend.
    const juce::Rectangle<float> area (70.0f, 40.0f, (float) width - 90.0f, (float) height - 112.0f);
    // Maps the range onto 0..1 across the area, by the log ratio when logX is set, so on 20..20000
    // the value 632 lands halfway. Values outside the range land outside the area.
    auto toX = [&] (float x) {
        const float p = logX ? (std::log (x / xRange.getStart()) / std::log (xRange.getEnd() / xRange.getStart()))
                             : (x - xRange.getStart()) / xRange.getLength();
        return area.getX() + p * area.getWidth();
    };
    auto toY = [&] (float y) { return area.getBottom() - (y - yRange.getStart()) / yRange.getLength() * area.getHeight(); };

    g.setFont (14.0f);
    g.setColour (juce::Colour (0xffe4e4e4));
    for (float t : niceTicks (xRange, logX))
        g.drawVerticalLine ((int) toX (t), area.getY(), area.getBottom());
    for (float t : niceTicks (yRange, false))
        g.drawHorizontalLine ((int) toY (t), area.getX(), area.getRight());

    g.setColour (juce::Colours::black);
    g.drawRect (area, 1.0f);
    for (float t : niceTicks (xRange, logX))
        g.drawText (tickText (t), juce::Rectangle<float> (toX (t) - 30.0f, area.getBottom() + 4.0f, 60.0f, 16.0f), juce::Justification::centred);
    for (float t : niceTicks (yRange, false))
        g.drawText (tickText (t), juce::Rectangle<float> (area.getX() - 62.0f, toY (t) - 8.0f, 56.0f, 16.0f), juce::Justification::centredRight);

    g.drawText (xLabel, juce::Rectangle<float> (area.getX(), area.getBottom() + 24.0f, area.getWidth(), 18.0f), juce::Justification::centred);
    g.setFont (juce::Font (17.0f, juce::Font::bold));
    g.drawText (title, juce::Rectangle<float> (area.getX(), 8.0f, area.getWidth(), 24.0f), juce::Justification::centred);
    g.setFont (14.0f);
    // Rotates a quarter turn about a point left of the area to draw the y label vertically; the
    // opposite rotation afterwards restores upright drawing.
    g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, 16.0f, area.getCentreY()));
    g.drawText (yLabel, juce::Rectangle<float> (16.0f - 150.0f, area.getCentreY() - 9.0f, 300.0f, 18.0f), juce::Justification::centred);
    g.addTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi, 16.0f, area.getCentreY()));

    // The clip is scoped by saveState and restoreState so the legend below is not clipped.
    g.saveState();
    g.reduceClipRegion (area.toNearestInt());
    for (size_t i = 0; i < series.size(); ++i)
    {
        juce::Path path;
        const auto& s = series[i];
        for (size_t k = 0; k < s.x.size(); ++k)
        {
            // Values far outside the y range, including infinities, are clamped to 1000 beyond it,
            // so the line leaves through the clipped edge instead of vanishing.
            const auto point = juce::Point<float> (toX (s.x[k]), toY (juce::jlimit (yRange.getStart() - 1000.0f, yRange.getEnd() + 1000.0f, s.y[k])));
            if (k == 0)
                path.startNewSubPath (point);
            else
                path.lineTo (point);
        }
        g.setColour (palette[i % std::size (palette)]);
        g.strokePath (path, juce::PathStrokeType (2.0f));
    }
    g.restoreState();

    // Legend below the chart.
    float x = area.getX();
    for (size_t i = 0; i < series.size(); ++i)
    {
        g.setColour (palette[i % std::size (palette)]);
        g.fillRect (x, (float) height - 22.0f, 18.0f, 4.0f);
        g.setColour (juce::Colours::black);
        const auto w = (float) g.getCurrentFont().getStringWidth (series[i].label) + 12.0f;
        g.drawText (series[i].label, juce::Rectangle<float> (x + 22.0f, (float) height - 30.0f, w, 18.0f), juce::Justification::centredLeft);
        // Entries run left to right without wrapping: swatch and gap, then the label's width plus
        // 12, then 14 of spacing.
        x += 22.0f + w + 14.0f;
    }

    // FileOutputStream appends to an existing file, so the old one is removed first to write a
    // complete new PNG.
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}
