#pragma once

#include <Ostra/Compressor/Fet.h>
#include <Ostra/Compressor/Vca.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace OstraTest
{

using Ostra::Compressor::Fet;
using Ostra::Compressor::Vca;

template <typename Model>
struct SampleTypeOf;

template <template <typename> class Model, typename T>
struct SampleTypeOf<Model<T>>
{
    using type = T;
};

template <typename Model>
using SampleOf = typename SampleTypeOf<Model>::type;

struct StereoSignal
{
    std::vector<double> left;
    std::vector<double> right;
};

// Decaying sine bursts at staggered onsets, different on each channel: a
// programme-like signal with sharp transients, decays and quiet gaps.
inline StereoSignal burstMix (int length, double sampleRate, double peak)
{
    constexpr double pi = 3.14159265358979323846;
    struct Burst
    {
        double onsetMs, frequencyHz, decayMs, gainLeft, gainRight;
    };
    // clang-format off
    const Burst bursts[] = {
        { 0.0, 110.0, 40.0, 1.0, 0.7 },  { 3.0, 440.0, 15.0, 0.5, 0.8 }, { 9.0, 1750.0, 5.0, 0.3, 0.2 },
        { 20.0, 65.0, 60.0, 0.9, 1.0 },  { 31.0, 3300.0, 3.0, 0.4, 0.6 }, { 45.0, 220.0, 25.0, 1.0, 0.4 },
    };
    // clang-format on

    StereoSignal signal { std::vector<double> (std::size_t (length), 0.0), std::vector<double> (std::size_t (length), 0.0) };
    for (int n = 0; n < length; ++n)
    {
        const double tMs = 1000.0 * n / sampleRate;
        for (const auto& burst : bursts)
        {
            // Bursts repeat every 60 ms so longer signals keep their character.
            const double since = std::fmod (tMs, 60.0) - burst.onsetMs;
            if (since < 0.0)
                continue;
            const double value = peak * std::exp (-since / burst.decayMs) * std::sin (2.0 * pi * burst.frequencyHz * since * 0.001);
            signal.left[std::size_t (n)] += burst.gainLeft * value;
            signal.right[std::size_t (n)] += burst.gainRight * value;
        }
    }
    return signal;
}

// Knob values used when configuring the models as the plug-in's channel strip.
constexpr double stripPop = 12.0;  // VCA threshold -12 dB, make-up 4 dB
constexpr double stripCrush = 5.0; // FET input +4 dB

template <typename T>
void configureAsStrip (Fet<T>& fet)
{
    fet.setSideChain (false);
    fet.setAttack (Fet<T>::AttackInstant);
    fet.setRatio (Fet<T>::Ratio16Drive);
    fet.setRelease (Fet<T>::Release50ms);
    fet.setInput (T (stripCrush - 1.0));
}

template <typename T>
void configureAsStrip (Vca<T>& vca)
{
    vca.setRatio (Vca<T>::Ratio4);
    vca.setAttack (Vca<T>::Attack30ms);
    vca.setRelease (Vca<T>::ReleaseAuto);
    vca.setThreshold (T (-stripPop));
    vca.setMakeUp (T (stripPop > 0.0 ? stripPop / 3.0 : 1.0));
}

// Output or make-up gain, whichever the model offers.
template <typename T>
void setOutputGain (Fet<T>& fet, T dB)
{
    fet.setOutput (dB);
}

template <typename T>
void setOutputGain (Vca<T>& vca, T dB)
{
    vca.setMakeUp (dB);
}

// Feeds a constant stereo pair and returns the gain reduction after each sample.
template <typename Model>
std::vector<double> gainReductionTrace (Model& model, double left, double right, int length)
{
    using T = SampleOf<Model>;
    std::vector<double> trace;
    trace.reserve (std::size_t (length));
    for (int n = 0; n < length; ++n)
    {
        T l = T (left), r = T (right);
        model.processStereo (l, r, T (0));
        trace.push_back (double (model.getGainReduction()));
    }
    return trace;
}

// Against a constant target a one-pole follower's successive steps shrink by
// (1 - coefficient); three consecutive values from `at` give the coefficient.
inline double stepCoefficient (const std::vector<double>& trace, std::size_t at)
{
    return 1.0 - (trace[at + 2] - trace[at + 1]) / (trace[at + 1] - trace[at]);
}

template <typename Model>
struct BallisticsRow
{
    typename Model::AttackType attack;
    typename Model::ReleaseType release;
    bool measureAttack; // else the release
    float rate;
    bool initAfterSetters; // init must recompute from the stored times
    double expected;
};

// Settles the model in silence, then measures the gain envelope's coefficient
// on a step up to a constant +6 dB (attack) and back to silence (release).
// The indices skip the samples in which the detector is still moving.
template <typename Model>
void expectBallistics (const std::vector<BallisticsRow<Model>>& rows, typename Model::RatioType ratio,
                       std::size_t attackAt, std::size_t releaseAt)
{
    for (const auto& row : rows)
    {
        Model model;
        if (! row.initAfterSetters)
            model.init (row.rate);
        model.setRatio (ratio);
        model.setAttack (row.attack);
        model.setRelease (row.release);
        if (row.initAfterSetters)
            model.init (row.rate);
        gainReductionTrace (model, 0.0, 0.0, 200000); // let the ratio glide land
        const auto loud = gainReductionTrace (model, 2.0, 2.0, int (attackAt) + 3);
        const auto quiet = gainReductionTrace (model, 0.0, 0.0, int (releaseAt) + 3);
        const double measured = row.measureAttack ? stepCoefficient (loud, attackAt) : stepCoefficient (quiet, releaseAt);
        EXPECT_NEAR (measured, row.expected, row.expected * 1e-4) << "row " << (&row - rows.data());
    }
}

} // namespace OstraTest
