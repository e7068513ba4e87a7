#pragma once

#include "loudness/TruePeakInterpolator.h"

#include <vector>

/** The true peak of a stream: the largest magnitude of the band-limited signal its samples
    stand for, between the samples as well as on them, never below the sample peak. ITU-R
    BS.1770 asks for at least four times the rate; the interpolator (see TruePeakInterpolator)
    refines each crest that could be the highest, so the figure is that of a long interpolator
    at many times the rate, which is what a file's true peak is held to when it is delivered.

    Only the stretches that could beat the peak found so far are interpolated; loud, steady
    material is interpolated throughout, music and noise mostly are not. The stream's last
    crests are counted as if silence followed it. */
class TruePeakMeter
{
public:
    TruePeakMeter (int numChannels, double sampleRate);

    void add (const float* const* channels, int numSamples);

    /** Linear, the largest over the channels, up to the last sample added. */
    double peak() const;

private:
    const TruePeakInterpolator& interpolator;
    std::vector<TruePeakInterpolator::Window> windows; // per channel
    float highest = 0.0f;
};
