// The wet path at the oversampled rate: Mud Cut high-pass, Heat saturation, VCA then FET
// compressor, Thump peak and dip, Airz high shelf. Filter designs write into the filters'
// coefficients without allocating.
#include "PluginProcessor.h"
#include "engine/EngineCurves.h"
#include "engine/StereoLanes.h"

#include <Ostra/VectorMath.h>

// The Heat block is compiled for the baseline and, where Ostra offers it, for AVX2; its
// pieces are forced inline so that each copy is compiled for its instruction set.
#if OSTRA_AVX2_DISPATCH
    #define HEAT_INLINE __attribute__ ((always_inline)) inline
#else
    #define HEAT_INLINE inline
#endif

namespace
{
using Designs = juce::dsp::IIR::ArrayCoefficients<double>;
using Vca = Ostra::Compressor::Vca<float>;
using Fet = Ostra::Compressor::Fet<float>;

constexpr float twoOverPi = 0.63661975f;

/** Heat with H1H2 on: gain 4/pi for small signals, bounded by 2/h^2. */
template <typename Atan>
HEAT_INLINE float heatCurveH2 (float x, float heat, Atan atan) noexcept
{
    const float h2 = heat * heat;
    const float numerator = twoOverPi * atan (h2 * x);
    return static_cast<float> (static_cast<double> (numerator) / (0.5 * static_cast<double> (h2)));
}

/** Heat with H1H2 off: Heat cancels, leaving about 1.061 * atan(x). */
template <typename Atan>
HEAT_INLINE float heatCurveH1 (float x, float heat, Atan atan) noexcept
{
    const auto h = static_cast<double> (heat);
    const auto numerator = static_cast<float> (static_cast<double> (atan (x)) * 2.0 * h * static_cast<double> (twoOverPi));
    return static_cast<float> (static_cast<double> (numerator) / (1.2 * h));
}

float libraryAtan (float x) noexcept { return std::atan (x); }
HEAT_INLINE float vectorAtan (float x) noexcept { return Ostra::VectorMath::atan (x); }

/** The Heat curve over a block, in a loop the compiler vectorises: atan is the vector
    approximation (within 3 ulp of std::atan), the rest is heatCurve's arithmetic. */
HEAT_INLINE void heatBlock (float* x, int n, float heat, bool h1h2) noexcept
{
    if (h1h2)
        for (int i = 0; i < n; ++i)
            x[i] = heatCurveH2 (x[i], heat, vectorAtan);
    else
        for (int i = 0; i < n; ++i)
            x[i] = heatCurveH1 (x[i], heat, vectorAtan);
}

#if OSTRA_AVX2_DISPATCH
/** The same compiled for AVX2, for processors that have it; same results (no FMA). */
__attribute__ ((target ("avx2"))) void heatBlockAvx2 (float* x, int n, float heat, bool h1h2) noexcept
{
    heatBlock (x, n, heat, h1h2);
}
#endif

void applyHeat (float* x, int n, float heat, bool h1h2) noexcept
{
#if OSTRA_AVX2_DISPATCH
    if (Ostra::VectorMath::useAvx2)
        return heatBlockAvx2 (x, n, heat, h1h2);
#endif
    heatBlock (x, n, heat, h1h2);
}

/** Mud Cut and then Heat on both channels. The filter is a chain of dependent operations
    from one sample to the next, which leaves most of the processor idle, so Heat runs in the
    same loop, a group of samples behind, in vector registers: while the filter takes group g,
    Heat takes group g - 1 of each channel. The same as runPair followed by applyHeat on each
    channel. */
template <bool H1H2>
LANES_INLINE void mudCutThenHeat (PreciseBiquad (&pair)[2], const float* inL, const float* inR, float* l, float* r, int n, float heat) noexcept
{
    constexpr int group = 8;
    const auto heatGroup = [heat] (float* x) LANES_INLINE_LAMBDA {
        for (int i = 0; i < group; ++i)
            x[i] = H1H2 ? heatCurveH2 (x[i], heat, vectorAtan) : heatCurveH1 (x[i], heat, vectorAtan);
    };

    StereoBiquad lanes (pair);
    const auto filter = [&] (int k) LANES_INLINE_LAMBDA {
        const PreciseStereoLanes y = lanes.processSample (preciseLanes (inL[k], inR[k]));
        l[k] = static_cast<float> (y[0]);
        r[k] = static_cast<float> (y[1]);
    };

    int i = 0;
    for (; i + group <= n; i += group)
    {
        for (int k = i; k < i + group; ++k)
            filter (k);
        if (i >= group)
        {
            heatGroup (l + i - group);
            heatGroup (r + i - group);
        }
    }
    for (; i < n; ++i)
        filter (i);
    lanes.storeStates (pair);

    // What the loop has not heated yet: the last whole group and the samples after it.
    const int heated = std::max (n / group - 1, 0) * group;
    heatBlock (l + heated, n - heated, heat, H1H2);
    heatBlock (r + heated, n - heated, heat, H1H2);
}

#if OSTRA_AVX2_DISPATCH
template <bool H1H2>
__attribute__ ((target ("avx2"))) void mudCutThenHeatAvx2 (PreciseBiquad (&pair)[2], const float* inL, const float* inR, float* l, float* r, int n,
                                                           float heat) noexcept
{
    mudCutThenHeat<H1H2> (pair, inL, inR, l, r, n, heat);
}
#endif

void runMudCutThenHeat (PreciseBiquad (&pair)[2], const float* const* in, float* const* x, int n, float heat, bool h1h2) noexcept
{
#if OSTRA_AVX2_DISPATCH
    if (Ostra::VectorMath::useAvx2)
        return h1h2 ? mudCutThenHeatAvx2<true> (pair, in[0], in[1], x[0], x[1], n, heat)
                    : mudCutThenHeatAvx2<false> (pair, in[0], in[1], x[0], x[1], n, heat);
#endif
    return h1h2 ? mudCutThenHeat<true> (pair, in[0], in[1], x[0], x[1], n, heat) : mudCutThenHeat<false> (pair, in[0], in[1], x[0], x[1], n, heat);
}

/** Writes a design into both filters of a pair; their states carry on. */
template <size_t N>
void assign (PreciseBiquad (&pair)[2], const std::array<double, N>& design) noexcept
{
    for (auto& f : pair)
        f.setCoefficients (design);
}

/** Both channels of a pair in two lanes: the same as l[i] = pair[0].processSample (inL[i]) and
    r[i] = pair[1].processSample (inR[i]). */
LANES_INLINE void runStereoPair (PreciseBiquad (&pair)[2], const float* inL, const float* inR, float* l, float* r, int n) noexcept
{
    StereoBiquad lanes (pair);
    for (int i = 0; i < n; ++i)
    {
        const PreciseStereoLanes y = lanes.processSample (preciseLanes (inL[i], inR[i]));
        l[i] = static_cast<float> (y[0]);
        r[i] = static_cast<float> (y[1]);
    }
    lanes.storeStates (pair);
}

#if OSTRA_AVX2_DISPATCH
/** The same compiled for AVX2 (three-operand instructions, no FMA): the same results. */
__attribute__ ((target ("avx2"))) void runStereoPairAvx2 (PreciseBiquad (&pair)[2], const float* inL, const float* inR, float* l, float* r, int n) noexcept
{
    runStereoPair (pair, inL, inR, l, r, n);
}
#endif

/** Runs the pair from in into x over one or two channels, both in one loop with the states
    in registers. */
void runPair (PreciseBiquad (&pair)[2], const float* const* in, float* const* x, int channels, int n) noexcept
{
    if (channels > 1)
    {
#if OSTRA_AVX2_DISPATCH
        if (Ostra::VectorMath::useAvx2)
            return runStereoPairAvx2 (pair, in[0], in[1], x[0], x[1], n);
#endif
        return runStereoPair (pair, in[0], in[1], x[0], x[1], n);
    }

    PreciseBiquad left = pair[0];
    for (int i = 0; i < n; ++i)
        x[0][i] = static_cast<float> (left.processSample (in[0][i]));
    pair[0] = left;
}
} // namespace

float heatCurve (float x, float heat, bool h1h2) noexcept
{
    return h1h2 ? heatCurveH2 (x, heat, libraryAtan) : heatCurveH1 (x, heat, libraryAtan);
}

void GuipluginAudioProcessor::resetStripFilters() noexcept
{
    for (auto* pair : { &mudCutFilter, &thumpPeak, &thumpDip, &airzShelf })
        for (auto& f : *pair)
            f.reset();
}

void GuipluginAudioProcessor::prepareChannelStrip (float oversampledRate)
{
    vcaCompressor.init (oversampledRate);
    vcaCompressor.setSideChain (false);
    vcaCompressor.setAttack (Vca::Attack100us);
    vcaCompressor.setRatio (Vca::Ratio2);
    vcaCompressor.setRelease (Vca::Release100ms);
    vcaCompressor.setMakeUp (1.0f);

    fetCompressor.init (oversampledRate);
    fetCompressor.setSideChain (false);
    fetCompressor.setAttack (Fet::Attack800us);
    fetCompressor.setRatio (Fet::Ratio16Drive);
    fetCompressor.setRelease (Fet::ReleaseInstant);
    fetCompressor.setInput (0.0f);
}

void GuipluginAudioProcessor::configureCompressors (const BlockSettings& s) noexcept
{
    vcaCompressor.setRatio (Vca::Ratio4);
    vcaCompressor.setAttack (Vca::Attack30ms);
    vcaCompressor.setRelease (Vca::ReleaseAuto);
    vcaCompressor.setThreshold (-s.pop);
    vcaCompressor.setMakeUp (s.pop > 0.0f ? s.pop / 3.0f : 1.0f);

    fetCompressor.setSideChain (false);
    fetCompressor.setAttack (Fet::AttackInstant);
    fetCompressor.setRatio (Fet::Ratio16Drive);
    fetCompressor.setRelease (Fet::Release50ms);
    fetCompressor.setInput (s.crush - 1.0f);
}

void GuipluginAudioProcessor::designThumpFilters (const BlockSettings& s, double stripRate) noexcept
{
    const FilterDesignKey key { stripRate, s.thump, 0.0f };
    if (key == thumpDesign)
        return;
    thumpDesign = key;

    assign (thumpPeak, Designs::makePeakFilter (stripRate, 5.0f * s.thump + 110.0f, s.thump / 10.0f + 0.5f, s.thump));
    assign (thumpDip, Designs::makePeakFilter (stripRate, 320.0f, 0.5f, 1.0f / s.thump));
}

void GuipluginAudioProcessor::designMudAndAirzFilters (const BlockSettings& s, double stripRate) noexcept
{
    const FilterDesignKey key { stripRate, s.mudCut, s.airz };
    if (key == mudAndAirzDesign)
        return;
    mudAndAirzDesign = key;

    assign (mudCutFilter, Designs::makeHighPass (stripRate, s.mudCut));

    const auto airzQ = static_cast<float> (static_cast<double> (s.airz / 10.0f) + 0.3);
    assign (airzShelf, Designs::makeHighShelf (stripRate, 10.0f * s.airz + 12000.0f, airzQ, s.airz));
}

void GuipluginAudioProcessor::runChannelStrip (const float* const* input, float* const* x, int channels, int n, const BlockSettings& s) noexcept
{
    // Stage by stage over the whole block; each stage sees the samples in the order the
    // per-sample strip would give them, so the output is the same.
    const bool stereo = getTotalNumOutputChannels() >= 2 && channels >= 2;
    for (int ch = stereo ? 2 : 1; ch < channels; ++ch)
        std::copy (input[ch], input[ch] + n, x[ch]); // a channel the strip does not take passes through
    channels = stereo ? 2 : 1;

    if (stereo && s.heat > 1.0f)
    {
        runMudCutThenHeat (mudCutFilter, input, x, n, s.heat, s.h1h2);
    }
    else
    {
        runPair (mudCutFilter, input, x, channels, n);
        if (s.heat > 1.0f)
            applyHeat (x[0], n, s.heat, s.h1h2);
    }

    // The VCA's side chain is off (the per-sample strip switched it off before every sample).
    vcaCompressor.setSideChain (false);

    if (stereo)
    {
        vcaCompressor.processStereoBlock (x[0], x[1], nullptr, n);
        fetCompressor.processStereoBlock (x[0], x[1], nullptr, n);
    }
    else
    {
        vcaCompressor.processMonoBlock (x[0], nullptr, n);
        fetCompressor.processMonoBlock (x[0], nullptr, n);
    }

    // Thump peak, Thump dip and Airz shelf follow in finishBlock (SignalChain.cpp).
}
