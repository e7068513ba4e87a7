#pragma once

#include <cstddef>
#include <vector>

/** The energy of a stream after the K-weighting filter of ITU-R BS.1770 (a high shelf and a
    high-pass, as one fourth-order section per channel, in double precision), summed over the
    channels at weight 1 for each 100 ms segment of the stream. Integrated loudness and
    loudness range are both made of these sums. */
class KWeightedEnergy
{
public:
    KWeightedEnergy (int numChannels, double sampleRate);

    void add (const float* const* channels, int numSamples);

    /** One sum per complete 100 ms segment, in order. */
    const std::vector<double>& segments() const { return sums; }
    int segmentLength() const { return segmentFrames; }

    /** The filter's coefficients, b[0..4] over a[0..4] (a[0] = 1), and the same recursion
        eight outputs at a time: output n + i is the sum over m of stateGain[i][m] times
        y[n - 1 - m], plus the sum over j of inputGain[i][j] times w[n + j], where w is the
        input after the b part. */
    struct Coefficients
    {
        double b[5] {}, a[5] {};
        double stateGain[8][8] {}, inputGain[8][8] {}; // stateGain's columns 4 to 7 unused
    };

    struct Channel
    {
        std::vector<double> x = std::vector<double> (4); // the last four inputs, oldest first, then the block
        double y[4] {};                                  // the last four outputs, newest first
        std::vector<double> w;                           // the block after the b part
    };

private:
    Coefficients k;
    std::vector<Channel> state;
    int segmentFrames;
    int filled = 0; // samples of the segment under way
    double partial = 0.0;
    std::vector<double> sums;
};
