#pragma once

#include "KWeighting.h"
#include "TruePeak.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <vector>

/** Loudness of a whole stream as EBU R128 / ITU-R BS.1770 define it. */
struct Loudness
{
    double integrated = -HUGE_VAL; // LUFS; -inf for silence or less than one 400 ms block
    double range = 0.0;            // LU
    double truePeak = 0.0;         // linear, the largest over the channels

    /** "-20.0" or "-inf", one decimal. */
    static juce::String format (double value);
    juce::String integratedText() const { return format (integrated); }
    juce::String rangeText() const { return format (range); }
    juce::String truePeakText() const; // dBTP

    /** Integrated loudness (400 ms blocks every 100 ms, gated at -70 LUFS and 10 LU under the
        mean) and loudness range (EBU Tech 3342: 3 s blocks every second, gated at -70 LUFS and
        20 LU under the mean, the 10th to 95th percentile) from the sums of squares of the
        K-weighted channels over consecutive 100 ms segments of `segmentLength` samples. */
    static Loudness fromSegments (const std::vector<double>& sums, int segmentLength);
};

/** Measures a stream block by block. Every channel weighs 1 (a mono file counts as one
    channel). */
class LoudnessMeter
{
public:
    LoudnessMeter (int numChannels, double sampleRate);

    void add (const juce::AudioBuffer<float>& buffer, int start, int numSamples);
    Loudness result() const;
    /** The K-weighted energies so far, for loudness over shorter spans. */
    const KWeightedEnergy& weighted() const { return energy; }

private:
    KWeightedEnergy energy;
    TruePeakMeter peak;
    std::vector<const float*> pointers;

    JUCE_DECLARE_NON_COPYABLE (LoudnessMeter)
};
