#pragma once

#include "TruePeakInterpolator.h"

#include <cstdint>
#include <vector>

/** A look-ahead limiter that keeps the true peak (the band-limited signal between the samples,
    as TruePeakInterpolator finds it) at or under a ceiling, one gain for all
    channels.

    Each crest above the ceiling asks for the gain that brings it down to it. The gain follows
    the lowest asked for over a window reaching `reach` samples on both sides of the crest (the
    samples that shape it between the samples), held 10 ms longer, and recovers from it with a
    time constant of 80 ms; two moving averages of 1 ms each round off the change into an
    S-shaped fade of 2 ms that ends before the first sample shaping the crest. The averages of
    gains all at or under the asked one cannot be above it, so the crest is not overshot; the
    hold keeps the gain steady through the half-cycles of a bass note down to 50 Hz, where a
    faster recovery would modulate it.

    The output lags the input by `latency()` samples. */
class TruePeakLimiter
{
public:
    TruePeakLimiter (int numChannels, double sampleRate, float ceiling);

    /** Limits n samples in place; what comes out is the input of `latency()` samples before. */
    void process (float* const* channels, int n);

    int latency() const { return delay; }

    /** The gain each sample of the last block got (as it came out). */
    const std::vector<float>& lastGains() const { return gains; }

    /** The lowest gain applied so far (1: none), and how many samples had it under -1 dB. */
    float deepestGain() const { return deepest; }
    int64_t samplesBeyondOneDb() const { return beyondOneDb; }

    /** Counts only the samples from now on in the figures above (the first `latency()` are the
        silence the delay puts before the stream). */
    void countFrom (int64_t sample) { countStart = sample; }

private:
    const TruePeakInterpolator& interpolator;
    float ceiling;
    int attack, delay, window;
    double recovery;

    std::vector<TruePeakInterpolator::Window> detection; // per channel
    std::vector<std::vector<float>> peaks;               // per channel, one block
    std::vector<std::vector<float>> delayed;             // per channel, a ring of `delay` samples
    int delayAt = 0;

    // the lowest asked-for gain over the window: a ring of candidates, rising from the front
    std::vector<float> lowestValue;
    std::vector<int64_t> lowestIndex;
    int front = 0, count = 0;
    int64_t detected = 0; // crests asked for so far

    double envelope = 1.0;
    std::vector<double> firstAverage, secondAverage; // rings of `attack`
    double firstSum = 0.0, secondSum = 0.0;
    int averageAt = 0;

    std::vector<float> gains;
    float deepest = 1.0f;
    int64_t beyondOneDb = 0, produced = 0, countStart = 0;

    float nextGain (float asked);
};
