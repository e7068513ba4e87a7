/*
 * Runs the strip's end filters, the Boom ladder, the wet, dry and output gains and the peak
 * followers in one pass per block, at the oversampled rate. prepare sets up the ladder and the
 * four gain ramps, design redesigns the filters, setGains moves the ramps' targets, and process
 * runs either a two-lane loop taken from EngineLoops or the plain per-channel loop. Both loops
 * copy the filter and follower states into locals and write them back afterwards, so the members
 * carry state from block to block. While any gain ramps, the block is cut into pieces of at most
 * gainChunk samples that read per-sample gain arrays.
 */
#include "engine/stages/StripEndAndMix.h"
#include "engine/EngineLoops.h"
#include "engine/GainRamps.h"

#include <tuple>

using namespace StripEndAndMixLoops;

namespace
{
using Designs = juce::dsp::IIR::ArrayCoefficients<double>;

// Both channels of a pair get the same coefficients.
template <size_t N>
void assign (PreciseBiquad (&pair)[2], const std::array<double, N>& design) noexcept
{
    for (auto& f : pair)
        f.setCoefficients (design);
}

/** Calls f with the gain functors of one of the three forms (stereoMixWith's numbering). */
template <typename F>
void withGains (int form, const MixGains& g, F&& f) noexcept
{
    // Form 0 fits only a mix that is all wet: UnityGain removes the wet multiply and NoDryPath
    // removes the dry term. Any form other than 0 or 1 takes the ramp arrays.
    if (form == 0)
        f (SteadyGain { g.boom }, UnityGain {}, SteadyGain { g.output }, NoDryPath {});
    else if (form == 1)
        f (SteadyGain { g.boom }, SteadyGain { g.wet }, SteadyGain { g.output }, SteadyGain { g.dry });
    else
        f (RampGain { g.boomRamp }, RampGain { g.wetRamp }, RampGain { g.outputRamp }, RampGain { g.dryRamp });
}
} // namespace

// Example: at a 22.05 kHz strip rate the cap is 0.4 x 22050 = 8820 Hz, which is below the 12 kHz
// of Airz 0, so the cap wins. At 96 kHz the cap is 38.4 kHz and the 12 kHz corner is kept.
double airzShelfCorner (float airz, double stripRate) noexcept
{
    // 12 kHz and up lies beyond the Nyquist frequency of strip rates below 24 kHz (a host at
    // 8 to 22.05 kHz without oversampling, or 11.025 kHz at 2x), where the bilinear transform
    // would put a pole outside the unit circle. There the corner is held at 0.4 of the rate, so the
    // shelf still lifts the top of the band; from 32 kHz up every corner fits and is kept.
    return juce::jmin (static_cast<double> (10.0f * airz + 12000.0f), 0.4 * stripRate);
}

void StripEndAndMix::prepare (double hostRate, float oversampledRate, int channels, int maximumBlock) noexcept
{
    reset();

    const auto numChannels = static_cast<juce::uint32> (channels);
    boomLadder.prepare ({ hostRate, static_cast<juce::uint32> (maximumBlock), numChannels });

    for (auto* gain : { &outputGain, &dryGain, &wetGain, &boomGain })
    {
        // The ramp time is counted at the oversampled rate, so at 88.2 kHz a gain change glides
        // over 1764 samples.
        gain->setRampDurationSeconds (0.02);
        gain->prepare ({ oversampledRate, static_cast<juce::uint32> (maximumBlock), numChannels });
    }

    restartFollowers (oversampledRate);
}

void StripEndAndMix::restartFollowers (float oversampledRate) noexcept
{
    for (auto& follower : followers)
        follower.initialise (oversampledRate);
}

void StripEndAndMix::design (float thump, float airz, double stripRate) noexcept
{
    // Set with every block, not when prepared: a new instance's ladder glides to these from its
    // defaults over its first block, however often the host prepares it first.
    boomLadder.setCutoffFrequencyHz (80.0f);
    boomLadder.setResonance (0.4f);

    if (thumpDesign.changeTo ({ stripRate, thump, 0.0f }))
    {
        // Thump 2 puts the peak at 120 Hz with Q 0.7 and a gain of 2. The 320 Hz dip uses the
        // reciprocal gain, 0.5.
        assign (thumpPeak, Designs::makePeakFilter (stripRate, 5.0f * thump + 110.0f, thump / 10.0f + 0.5f, thump));
        assign (thumpDip, Designs::makePeakFilter (stripRate, 320.0f, 0.5f, 1.0f / thump));
    }

    if (airzDesign.changeTo ({ stripRate, airz, 0.0f }))
    {
        // Q grows with Airz: Airz 2 gives 0.2 + 0.3 = 0.5. The same Airz sets both the shelf's
        // linear gain and its corner.
        const auto q = static_cast<float> (static_cast<double> (airz / 10.0f) + 0.3);
        assign (airzShelf, Designs::makeHighShelf (stripRate, airzShelfCorner (airz, stripRate), q, airz));
    }
}

void StripEndAndMix::setGains (float boomDb, float wetDry, float outputDb) noexcept
{
    setGainLevel (boomGain, boomDbSet, boomDb);
    // wetDry is a percentage: 30 gives wet 0.3 and dry 0.7, so the two add up to 1 within float
    // rounding.
    wetGain.setGainLinear (wetDry / 100.0f);
    dryGain.setGainLinear (1.0f - wetDry / 100.0f);
    setGainLevel (outputGain, outputDbSet, outputDb);
}

void StripEndAndMix::reset() noexcept
{
    for (auto* pair : { &thumpPeak, &thumpDip, &airzShelf })
        for (auto& f : *pair)
            f.reset();
    boomLadder.reset();
}

bool StripEndAndMix::process (float* const* mix, const float* const* strip, WidthLanes* width, int channels, int n, const EngineLoops& loops) noexcept
{
    return channels > 1 ? run<2> (mix, strip, width, n, loops) : run<1> (mix, strip, nullptr, n, loops);
}

template <size_t Channels>
bool StripEndAndMix::run (float* const* mix, const float* const* strip, WidthLanes* width, int n, const EngineLoops& loops) noexcept
{
    // The lane loop needs two channels and a ladder that reports stereo. Otherwise width is
    // dropped, and the false return tells the caller that the width stage still has to run.
    const bool lanes = Channels == 2 && boomLadder.isStereo();
    if (! lanes)
        width = nullptr;

    // One run over length samples from start, in lanes or in the plain form.
    const auto runPiece = [&] (int start, int length, int form, const MixGains& gains) noexcept {
        if (! lanes)
            return withGains (form, gains, [&] (auto... g) noexcept { runPlain<Channels> (mix, strip, start, length, std::make_tuple (g...)); });

        float* x[2] = { mix[0] + start, mix[1] + start };
        const float* stripIn[2] = { strip[0] + start, strip[1] + start };
        const float* in[2] = { x[0], x[1] };

        MixLanes state { BiquadPipeline (thumpPeak, thumpDip, airzShelf),
                         stereoLanes (followers[0].envelope, followers[1].envelope),
                         stereoLanes (followers[0].attackCoefficient, followers[1].attackCoefficient),
                         stereoLanes (followers[0].releaseCoefficient, followers[1].releaseCoefficient) };
        // The table is indexed first by whether width runs inside the loop, then by gain form, so
        // each loop is compiled with its gain kinds fixed.
        loops.stereoMix[width != nullptr ? 1 : 0][form](boomLadder, state, width, x, stripIn, in, length, gains);

        state.strip.storeStates (thumpPeak, thumpDip, airzShelf);
        for (size_t ch = 0; ch < 2; ++ch)
        {
            followers[ch].envelope = state.envelope[ch];
            // A run of zero length leaves level and coefficient at their zero defaults, so the
            // followers keep their earlier values.
            if (length > 0)
            {
                followers[ch].lastInput = state.level[ch];
                followers[ch].lastCoefficient = state.coefficient[ch];
            }
        }
    };

    // When all four gains are settled, one run covers the whole block with steady values.
    if (! (boomGain.isSmoothing() || dryGain.isSmoothing() || wetGain.isSmoothing() || outputGain.isSmoothing()))
    {
        MixGains steady;
        steady.boom = boomGain.getGainLinear();
        steady.wet = wetGain.getGainLinear();
        steady.output = outputGain.getGainLinear();
        steady.dry = dryGain.getGainLinear();
        // Form 0 needs an exact wet of 1 and dry of 0, as from wetDry 100. wetDry 99 gives wet
        // 0.99 and runs form 1.
        runPiece (0, n, steady.wet == 1.0f && steady.dry == 0.0f ? 0 : 1, steady);
    }
    else
    {
        // Ramp values go into stack arrays one chunk at a time, so a block of any length needs no
        // heap buffer. A block two and a half chunks long runs two full pieces and one half piece.
        for (int start = 0; start < n; start += gainChunk)
        {
            const int length = juce::jmin (gainChunk, n - start);
            float boom[gainChunk], wet[gainChunk], output[gainChunk], dry[gainChunk];
            // Each gain advances by exactly length samples per piece, so all four ramps stay in
            // step with the samples.
            nextGains (boomGain, boom, length);
            nextGains (dryGain, dry, length);
            nextGains (wetGain, wet, length);
            nextGains (outputGain, output, length);

            MixGains ramps;
            ramps.boomRamp = boom;
            ramps.wetRamp = wet;
            ramps.outputRamp = output;
            ramps.dryRamp = dry;
            runPiece (start, length, 2, ramps);
        }
    }

    return width != nullptr;
}

template <size_t Channels, typename Gains>
void StripEndAndMix::runPlain (float* const* mix, const float* const* strip, int start, int length, const Gains& gains) noexcept
{
    const auto& boom = std::get<0> (gains);
    const auto& wet = std::get<1> (gains);
    const auto& output = std::get<2> (gains);
    const auto& dry = std::get<3> (gains);
    using Dry = std::decay_t<decltype (dry)>;

    // Locals, which the stores to x cannot alias, so they stay in registers.
    PreciseBiquad peak[Channels], dip[Channels], shelf[Channels];
    PeakLevelFollower follower[Channels];
    float* x[Channels];
    const float* stripIn[Channels];
    const float* in[2] {};
    for (size_t ch = 0; ch < Channels; ++ch)
    {
        peak[ch] = thumpPeak[ch];
        dip[ch] = thumpDip[ch];
        shelf[ch] = airzShelf[ch];
        follower[ch] = followers[ch];
        x[ch] = mix[ch] + start;
        stripIn[ch] = strip[ch] + start;
        in[ch] = x[ch];
    }

    // The ladder calls back once per sample with both Boom outputs. A mono run reads only
    // boomLeft.
    boomLadder.process (in, length, [&] (int i, float boomLeft, float boomRight) noexcept {
        const float boomPath[2] = { boomLeft, boomRight };
        for (size_t ch = 0; ch < Channels; ++ch)
        {
            // Each channel goes through peak, then dip, then shelf, and is rounded to float only
            // once at the end.
            const auto stripOut = static_cast<float> (shelf[ch].processSample (dip[ch].processSample (peak[ch].processSample (stripIn[ch][i]))));
            // The grouping matches mixSample in the lane loop, so both forms do the same float
            // arithmetic.
            float sample = ((stripOut + boomPath[ch] * boom (i)) * wet (i)) * output (i);
            if constexpr (! std::is_same_v<Dry, NoDryPath>)
                sample = sample + in[ch][i] * dry (i);
            x[ch][i] = sample;
            // The follower sees the finished sample, dry term included.
            follower[ch].process (sample);
        }
    });

    for (size_t ch = 0; ch < Channels; ++ch)
    {
        // The locals' states are written back so the next block continues from this one.
        thumpPeak[ch] = peak[ch];
        thumpDip[ch] = dip[ch];
        airzShelf[ch] = shelf[ch];
        followers[ch] = follower[ch];
    }
}
