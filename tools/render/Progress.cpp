/*
 * Draws the render's progress line on a stream and computes its time estimate. ProgressBar keeps
 * what it drew last (the percent, the whole second and the widest length). That lets update redraw
 * only when the text would change, and lets the destructor blank the line.
 */
#include "Progress.h"

#include <ostream>

namespace
{
juce::String minutes (double seconds)
{
    // Negative values show as 0:00; 75.6 s rounds to 76 and shows as "1:16".
    const auto whole = (juce::int64) std::round (std::max (0.0, seconds));
    return juce::String (whole / 60) + ":" + juce::String (whole % 60).paddedLeft ('0', 2);
}

double now()
{
    return juce::Time::getMillisecondCounterHiRes() / 1000.0;
}
} // namespace

juce::String progressTiming (double elapsedSeconds, double fraction)
{
    auto text = minutes (elapsedSeconds) + " elapsed";
    // There is no estimate below 1% done or once everything is done. The remaining time scales the
    // elapsed time by what is left: 12 s at 0.4 gives 12 × 0.6 / 0.4 = 18 s, shown as "0:18 left".
    if (fraction >= 0.01 && fraction < 1.0)
        text << ", " << minutes (elapsedSeconds * (1.0 - fraction) / fraction) << " left";
    return text;
}

ProgressBar::ProgressBar (std::ostream& s, bool show) : stream (s), visible (show), started (now()) {}

ProgressBar::~ProgressBar()
{
    if (visible && drawnPercent >= 0)
        stream << "\r" << std::string (drawnLength, ' ') << "\r" << std::flush;
}

void ProgressBar::update (double fraction)
{
    if (! visible)
        return;

    // Redrawn when the percentage or the second changes, not at every block.
    const int percent = juce::jlimit (0, 100, (int) (fraction * 100.0));
    // Seconds since construction, truncated to a whole second for the redraw test.
    const auto elapsed = now() - started;
    const auto second = (juce::int64) elapsed;
    if (percent == drawnPercent && second == drawnSecond)
        return;
    drawnPercent = percent;
    drawnSecond = second;

    // The bar is 40 characters wide: at 57%, 22 characters are '#' and 18 are '.'.
    const int filled = percent * 40 / 100;
    const auto line = "rendering [" + juce::String::repeatedString ("#", filled) + juce::String::repeatedString (".", 40 - filled) + "] "
                      + juce::String (percent).paddedLeft (' ', 3) + "%  " + progressTiming (elapsed, fraction);
    const auto length = (size_t) line.length();
    // When the new line is shorter than the widest one drawn so far, trailing spaces cover the old
    // characters.
    stream << "\r" << line << std::string (drawnLength > length ? drawnLength - length : 0, ' ') << std::flush;
    drawnLength = std::max (drawnLength, length);
}
