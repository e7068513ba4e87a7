/*
 * Draws a render's statistics into an RGB image, with a level panel on top and a gain-reduction
 * panel beneath, sharing one time axis. plotRender lays out the panels, picks a legend and a scale
 * depth from the stats, and draws the grids with drawScale. Each curve comes from columnEnvelope,
 * which reduces the per-block trace to one maximum per pixel column. When a loudness match was
 * applied to a file that is not silent, the top panel shows output true peak, short-term loudness,
 * the ceiling and the target in place of plain output peak.
 */
#include "RenderPlot.h"

namespace
{
const juce::Colour background (0xff14141c), grid (0xff2c2c3a), text (0xffb8b8c8);
const juce::Colour inputColour (0xff6a6a80), outputColour (0xff27e0e6), keyColour (0xff8cf05a);
const juce::Colour vcaColour (0xffe83fd0), fetColour (0xffffb020), totalColour (0xffdcd2ff);
const juce::Colour loudnessColour (0xfff0e040), limiterColour (0xffff4a4a);

// Levels below -60 dB, silence included, are floored to -60, the bottom of the level scale.
float toDb (float level) { return juce::Decibels::gainToDecibels (level, -60.0f); }

/** Per pixel column, the maximum of `value` over the trace points it covers: an area down to the
    bottom, or (filled false) just its upper edge. */
template <typename Value>
juce::Path columnEnvelope (const RenderStats& stats, juce::Rectangle<float> area, float bottomValue, float topValue, Value value,
                           bool filled = true)
{
    juce::Path p;
    const auto n = stats.trace.size();
    // One column per whole pixel of the area's width, each drawn at area.getX() + x.
    const int columns = (int) area.getWidth();
    if (filled)
        p.startNewSubPath (area.getX(), area.getBottom());

    for (int x = 0; x < columns && n > 0; ++x)
    {
        // Columns split the trace evenly, so with 3000 points over 1000 columns, column 0 covers
        // points 0 to 2. With fewer points than columns, jmax gives each column at least one
        // point; 500 points over 1000 columns show each point in two columns.
        const auto from = (size_t) ((double) x / columns * (double) n);
        const auto to = juce::jmax (from + 1, (size_t) ((double) (x + 1) / columns * (double) n));
        // Starting at bottomValue means an empty or low column sits on the bottom edge.
        float v = bottomValue;
        for (auto i = from; i < juce::jmin (to, n); ++i)
            v = juce::jmax (v, value (stats.trace[i]));

        // Values are clamped to the scale, then mapped so that topValue lands on the area's top
        // edge and bottomValue on its bottom edge.
        const auto y = juce::jmap (juce::jlimit (bottomValue, topValue, v), bottomValue, topValue, area.getBottom(), area.getY());
        // An outline starts at the first column's value. A filled area has already started at the
        // bottom-left corner, so its first column is a line up from there.
        if (! filled && x == 0)
            p.startNewSubPath (area.getX(), y);
        else
            p.lineTo (area.getX() + (float) x, y);
    }

    if (filled)
    {
        // Going down to the bottom-right corner and closing turns the outline into an area that
        // can be filled.
        p.lineTo (area.getRight(), area.getBottom());
        p.closeSubPath();
    }
    return p;
}

void drawScale (juce::Graphics& g, juce::Rectangle<float> area, float bottom, float top, float step, const juce::String& unit)
{
    g.setFont (12.0f);
    // The 0.01 slack keeps the top line despite float rounding in the repeated additions. Labels
    // are truncated to whole numbers, so -60 to 12 in steps of 12 gives seven lines.
    for (float v = bottom; v <= top + 0.01f; v += step)
    {
        const auto y = juce::jmap (v, bottom, top, area.getBottom(), area.getY());
        g.setColour (grid);
        g.drawHorizontalLine ((int) y, area.getX(), area.getRight());
        g.setColour (text);
        g.drawText (juce::String ((int) v) + unit, juce::Rectangle<float> (4.0f, y - 7.0f, area.getX() - 8.0f, 14.0f),
                    juce::Justification::centredRight);
    }
}
} // namespace

juce::Image plotRender (const RenderStats& stats, double sampleRate, int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (background);

    const auto& match = stats.loudnessMatch;
    // Requires a match that was both applied and not silent; otherwise the plain peak view is
    // drawn.
    const bool target = match.applied && ! match.silent; // the output's loudness and true peak against the target
    const float left = 70.0f, right = (float) width - 20.0f;
    // The level panel takes 55% of the height from y = 36. The reduction panel starts 40 pixels
    // below it and ends 40 pixels above the image's bottom, leaving room for the time labels.
    const juce::Rectangle<float> levels (left, 36.0f, right - left, (float) height * 0.55f);
    const juce::Rectangle<float> reduction (left, levels.getBottom() + 40.0f, right - left,
                                            (float) height - levels.getBottom() - 80.0f);

    g.setColour (text);
    g.setFont (15.0f);
    g.drawText (target        ? "Input peak (dBFS) grey; output true peak (dBTP) cyan under the ceiling, red; short-term loudness (LUFS) yellow, the target dashed"
                : stats.keyed ? "Peak level (dBFS): input grey, side-chain key green, output cyan"
                              : "Peak level (dBFS): input grey, output cyan",
                levels.withY (10.0f).withHeight (20.0f), juce::Justification::left);
    g.drawText (juce::String ("Gain reduction (dB), deepest per block: VCA (Pop) magenta, FET (Crush) amber, total shaded")
                    + (match.limited ? ", true-peak limiter red" : ""),
                reduction.translated (0.0f, -28.0f).withHeight (20.0f), juce::Justification::left);

    drawScale (g, levels, -60.0f, 12.0f, 12.0f, "");
    // The reduction scale reaches the deeper of total and limiter reduction, rounded down to a
    // multiple of 6 dB and at least 6 dB deep. For example, -8.5 dB gives floor (-1.42) * 6 = -12
    // with lines every 4 dB, and -2 dB gives -6 with lines every 2 dB.
    const float deepest = juce::jmin (-6.0f, std::floor (juce::jmin (stats.deepestTotalReduction, (float) match.deepestLimitDb) / 6.0f) * 6.0f);
    drawScale (g, reduction, deepest, 0.0f, -deepest / 3.0f, "");

    g.setColour (inputColour.withAlpha (0.8f));
    g.fillPath (columnEnvelope (stats, levels, -60.0f, 12.0f, [] (auto& p) { return toDb (p.inputPeak); }));
    if (stats.keyed)
    {
        g.setColour (keyColour.withAlpha (0.9f));
        g.strokePath (columnEnvelope (
                          stats, levels, -60.0f, 12.0f, [] (auto& p) { return toDb (p.keyPeak); }, false),
                      juce::PathStrokeType (1.2f));
    }
    g.setColour (outputColour);
    // With a target, the output is drawn as true peak so it can be read against the ceiling line;
    // otherwise it is drawn as sample peak.
    g.strokePath (columnEnvelope (stats, levels, -60.0f, 12.0f, [target] (auto& p) { return toDb (target ? p.outputTruePeak : p.outputPeak); }),
                  juce::PathStrokeType (1.2f));
    if (target)
    {
        // Maps a dB value onto the level panel's -60 to 12 dB scale.
        const auto at = [&] (double value) { return juce::jmap ((float) value, -60.0f, 12.0f, levels.getBottom(), levels.getY()); };
        g.setColour (limiterColour);
        g.drawHorizontalLine ((int) at (match.ceiling), levels.getX(), levels.getRight());
        g.setColour (loudnessColour);
        // Short-term loudness is floored to -60 so that quiet stretches rest on the panel's
        // bottom.
        g.strokePath (columnEnvelope (
                          stats, levels, -60.0f, 12.0f, [] (auto& p) { return juce::jmax (-60.0f, p.shortTermLoudness); }, false),
                      juce::PathStrokeType (1.6f));
        juce::Path line;
        line.startNewSubPath (levels.getX(), at (match.target));
        line.lineTo (levels.getRight(), at (match.target));
        const float dashes[] = { 6.0f, 5.0f };
        juce::Path dashed;
        // The target line is stroked into a dashed outline, 6 pixels on and 5 off, which is then
        // filled.
        juce::PathStrokeType (1.2f).createDashedStroke (dashed, line, dashes, 2);
        g.fillPath (dashed);
    }

    // Gain reduction hangs from the 0 dB line: plot its depth upside down.
    const auto flip = juce::AffineTransform::verticalFlip (reduction.getY() * 2.0f + reduction.getHeight());
    // Reductions are negated into positive depths so that columnEnvelope's maximum picks the
    // deepest one in each column. The flip above maps the panel's top edge onto its bottom edge,
    // so a depth of 0 lands on the top line.
    auto total = columnEnvelope (stats, reduction, 0.0f, -deepest, [] (auto& p) { return -p.totalReduction(); });
    g.setColour (totalColour.withAlpha (0.35f));
    g.fillPath (total, flip);
    // Member pointers let one loop draw each reduction curve in its own colour.
    const std::pair<float RenderStats::Point::*, juce::Colour> parts[] = { { &RenderStats::Point::vcaReduction, vcaColour },
                                                                           { &RenderStats::Point::fetReduction, fetColour },
                                                                           { &RenderStats::Point::limiterReduction, limiterColour } };
    for (const auto& [member, colour] : parts)
    {
        // The limiter curve is skipped when the limiter never acted.
        if (member == &RenderStats::Point::limiterReduction && ! match.limited)
            continue;
        auto line = columnEnvelope (
            stats, reduction, 0.0f, -deepest, [member = member] (auto& p) { return -(p.*member); }, false);
        g.setColour (colour);
        g.strokePath (line, juce::PathStrokeType (1.4f), flip);
    }

    // Time axis in seconds.
    const double seconds = (double) stats.trace.size() * stats.traceBlockSize / juce::jmax (1.0, sampleRate);
    // Tick spacing by length: every 10 s over a minute, every 2 s over 10 s, else every half
    // second. For example, 21.3 s gives ticks at 0, 2, ... 20.
    const double tick = seconds > 60.0 ? 10.0 : (seconds > 10.0 ? 2.0 : 0.5);
    g.setFont (12.0f);
    // An empty trace draws no ticks, which also keeps t / seconds from dividing by zero.
    for (double t = 0.0; t <= seconds && seconds > 0.0; t += tick)
    {
        const auto x = left + (float) (t / seconds) * (right - left);
        g.setColour (grid);
        g.drawVerticalLine ((int) x, levels.getY(), reduction.getBottom());
        g.setColour (text);
        g.drawText (juce::String (t, 1) + " s", juce::Rectangle<float> (x - 30.0f, reduction.getBottom() + 6.0f, 60.0f, 14.0f),
                    juce::Justification::centred);
    }

    return image;
}
