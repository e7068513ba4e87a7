/*
 * Each channel's samples pass through its own window, and every scan starts from the highest crest
 * found so far over all channels.
 */
#include "TruePeak.h"

#include <algorithm>

TruePeakMeter::TruePeakMeter (int numChannels, double)
    : interpolator (TruePeakInterpolator::get()), windows ((size_t) std::max (1, numChannels))
{
}

void TruePeakMeter::add (const float* const* channels, int numSamples)
{
    if (numSamples <= 0)
        return;

    for (auto& window : windows)
    {
        window.fill (channels[&window - windows.data()], numSamples);
        highest = interpolator.scan (window, numSamples, highest, true, nullptr);
    }
}

double TruePeakMeter::peak() const
{
    // The crests after the last samples, which the next block would have completed.
    float last = highest;
    // Each window is copied, so peak() stays const and later add() calls go on from the history as
    // it was.
    for (auto window : windows)
    {
        window.tail (TruePeakInterpolator::reach);
        last = interpolator.scan (window, TruePeakInterpolator::reach, last, true, nullptr);
    }
    return (double) last;
}
