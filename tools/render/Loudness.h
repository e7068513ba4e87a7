#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <ebur128.h>

#include <cmath>
#include <memory>
#include <vector>

/** Loudness of a whole stream as EBU R128 / ITU-R BS.1770 define it, measured by libebur128. */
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
};

/** Feeds libebur128 block by block. One and two channels are left and right at weight 1
    (a mono file counts as one channel). */
class LoudnessMeter
{
public:
    LoudnessMeter (int numChannels, double sampleRate);
    ~LoudnessMeter();

    void add (const juce::AudioBuffer<float>& buffer, int start, int numSamples);
    Loudness result() const;

private:
    struct Release
    {
        void operator() (ebur128_state*) const;
    };
    std::unique_ptr<ebur128_state, Release> state;
    std::vector<float> interleaved;
    int channels;

    JUCE_DECLARE_NON_COPYABLE (LoudnessMeter)
};
