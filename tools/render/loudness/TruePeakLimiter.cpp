#include "TruePeakLimiter.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double attackSeconds = 0.001, holdSeconds = 0.010, releaseSeconds = 0.080;
constexpr float minusOneDb = 0.891250938f;
} // namespace

TruePeakLimiter::TruePeakLimiter (int numChannels, double sampleRate, float ceilingGain)
    : interpolator (TruePeakInterpolator::get()), ceiling (ceilingGain)
{
    const int channels = std::max (1, numChannels);
    const int reach = TruePeakInterpolator::reach;
    attack = std::max (1, (int) std::lround (attackSeconds * sampleRate));
    const int hold = (int) std::lround (holdSeconds * sampleRate);

    // A crest at position p asks for gain at the samples p - reach to p + reach. The two
    // averages reach that gain 2 (attack - 1) positions after the lowest follower does, and
    // the follower holds it for `window` positions: the gain for sample j is computed
    // `lag` positions later, and the whole window stays at or under the asked gain when it
    // spans 2 reach + 2 attack - 1 positions (plus the hold). The detector itself lags by
    // `reach`, as the interpolator needs the samples after a crest.
    const int lag = reach + 2 * attack - 2;
    window = 2 * reach + 2 * attack - 1 + hold;
    delay = lag + reach;
    recovery = std::exp (-1.0 / (releaseSeconds * sampleRate));

    detection.resize ((size_t) channels);
    peaks.resize ((size_t) channels);
    delayed.assign ((size_t) channels, std::vector<float> ((size_t) delay, 0.0f));
    lowestValue.resize ((size_t) window);
    lowestIndex.resize ((size_t) window);
    firstAverage.assign ((size_t) attack, 1.0);
    secondAverage.assign ((size_t) attack, 1.0);
    firstSum = secondSum = attack;
}

namespace
{
int wrapped (int index, int size)
{
    return index >= size ? index - size : index;
}
} // namespace

float TruePeakLimiter::nextGain (float asked)
{
    // the lowest over the window: candidates in order of age, each lower than the ones before
    while (count > 0 && lowestValue[(size_t) wrapped (front + count - 1, window)] >= asked)
        --count;
    const auto back = (size_t) wrapped (front + count, window);
    lowestValue[back] = asked;
    lowestIndex[back] = detected;
    ++count;
    if (lowestIndex[(size_t) front] <= detected - window)
        front = wrapped (front + 1, window), --count;
    ++detected;
    const double lowest = lowestValue[(size_t) front];

    envelope = std::min (lowest, 1.0 - (1.0 - envelope) * recovery);

    firstSum += envelope - firstAverage[(size_t) averageAt];
    firstAverage[(size_t) averageAt] = envelope;
    const double first = firstSum / attack;
    secondSum += first - secondAverage[(size_t) averageAt];
    secondAverage[(size_t) averageAt] = first;
    averageAt = wrapped (averageAt + 1, attack);

    return (float) (secondSum / attack);
}

void TruePeakLimiter::process (float* const* channels, int n)
{
    if (n <= 0)
        return;

    const auto channelCount = detection.size();
    gains.resize ((size_t) n);
    for (size_t c = 0; c < channelCount; ++c)
    {
        peaks[c].resize ((size_t) n);
        detection[c].fill (channels[c], n);
        interpolator.scan (detection[c], n, ceiling, false, peaks[c].data());
    }

    for (int i = 0; i < n; ++i)
    {
        float crest = 0.0f;
        for (size_t c = 0; c < channelCount; ++c)
            crest = std::max (crest, peaks[c][(size_t) i]);
        const float gain = nextGain (crest > ceiling ? ceiling / crest : 1.0f);
        gains[(size_t) i] = gain;

        for (size_t c = 0; c < channelCount; ++c)
        {
            auto& slot = delayed[c][(size_t) delayAt];
            const float in = channels[c][i];
            channels[c][i] = slot * gain;
            slot = in;
        }
        delayAt = wrapped (delayAt + 1, delay);

        if (produced++ >= countStart)
        {
            deepest = std::min (deepest, gain);
            beyondOneDb += gain < minusOneDb ? 1 : 0;
        }
    }
}
