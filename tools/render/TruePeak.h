#pragma once

#include <vector>

/** The true peak of a stream as ITU-R BS.1770 defines it: the largest magnitude of the signal
    interpolated at four times the rate below 96 kHz (twice below 192 kHz, the samples
    themselves above), by a polyphase windowed-sinc interpolator of 12 taps a phase (24 at
    twice), and never below the sample peak.

    Only the stretches that could beat the peak found so far are interpolated: a phase's output
    is at most the sum of its taps' magnitudes times the largest input sample it covers, so a
    stretch whose bound is no higher than the running peak cannot change the result. Loud,
    steady material is interpolated throughout; music and noise, whose highest peaks stand
    well above the rest, mostly are not. */
class TruePeakMeter
{
public:
    TruePeakMeter (int numChannels, double sampleRate);

    void add (const float* const* channels, int numSamples);

    /** Linear, the largest over the channels. */
    double peak() const { return (double) highest; }

    static constexpr int chunk = 16; // outputs interpolated, or passed over, at a time

    struct Filter
    {
        int phases, taps;
        std::vector<float> coefficients; // (phases - 1) rows of `taps`, the identity phase left out
        float bound = 1.0f;              // the largest sum of one phase's taps' magnitudes
    };

private:
    Filter filter;
    std::vector<std::vector<float>> history; // per channel: the last taps - 1 samples
    std::vector<float> window, reach;
    float highest = 0.0f;
};
