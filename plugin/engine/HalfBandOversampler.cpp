#include "engine/HalfBandOversampler.h"
#include "engine/Lanes.h"

#include <Ostra/VectorMath.h>

namespace
{
using Lanes = HalfBandOversampler::Lanes;
using Mask = HalfBandOversampler::Mask;

/** One first-order all-pass section as JUCE's half-band stages compute it. */
inline float allpass (float alpha, float& state, float input) noexcept
{
    const float output = alpha * input + state;
    state = input - alpha * output;
    return output;
}

/** The same on four lanes. */
LANES_INLINE Lanes allpass (Lanes alpha, Lanes& state, Lanes input) noexcept
{
    const Lanes output = alpha * input + state;
    state = input - alpha * output;
    return output;
}

/** Lanes 2 and 3 hold the right channel. */
const Mask rightLanes { 0, 0, -1, -1 };

/** Takes the new states, except that a pass over the left channel alone leaves the right
    channel's states as they were (JUCE does not touch a channel it does not process). */
template <typename States>
void keepRightLanes (States& states, const States& updated, int numChannels) noexcept
{
    for (size_t k = 0; k < states.size(); ++k)
        states[k] = numChannels > 1 ? updated[k] : (rightLanes ? states[k] : updated[k]);
}

/** Both branches of both channels through one stage's cascades: the all-passes the branches
    have in common side by side, then the direct branch's extra one, if any, in its lanes. */
LANES_INLINE Lanes cascade (HalfBandOversampler::Stage::Cascade& c, std::array<Lanes, HalfBandOversampler::Stage::maxAllpasses>& state, Lanes x) noexcept
{
    for (int k = 0; k < c.delayed; ++k)
        x = allpass (c.alpha[static_cast<size_t> (k)], state[static_cast<size_t> (k)], x);

    if (c.direct > c.delayed)
    {
        const auto k = static_cast<size_t> (c.delayed);
        const Lanes y = allpass (c.alpha[k], state[k], x);
        x = c.lastIsDirectOnly ? y : x;
    }
    return x;
}

using Cascade = HalfBandOversampler::Stage::Cascade;

/** cascade() for a count of all-passes known at compile time, with coefficients and states
    in registers for the length of a block. */
template <int Common, bool Extra>
struct FixedCascade
{
    static constexpr size_t common = static_cast<size_t> (Common);
    static constexpr size_t size = common + (Extra ? 1 : 0);
    std::array<Lanes, size> alpha, state;
    Mask lastIsDirectOnly;

    LANES_INLINE explicit FixedCascade (const Cascade& c) noexcept : lastIsDirectOnly (c.lastIsDirectOnly)
    {
        for (size_t k = 0; k < size; ++k)
        {
            alpha[k] = c.alpha[k];
            state[k] = c.state[k];
        }
    }

    LANES_INLINE Lanes operator() (Lanes x) noexcept
    {
#pragma GCC unroll 16
        for (size_t k = 0; k < common; ++k)
            x = allpass (alpha[k], state[k], x);

        if constexpr (Extra)
        {
            const Lanes y = allpass (alpha[common], state[common], x);
            x = lastIsDirectOnly ? y : x;
        }
        return x;
    }

    LANES_INLINE void storeStates (std::array<Lanes, HalfBandOversampler::Stage::maxAllpasses>& out) const noexcept
    {
        for (size_t k = 0; k < size; ++k)
            out[k] = state[k];
    }
};

/** cascade() for any count. */
struct AnyCascade
{
    Cascade& c;
    std::array<Lanes, HalfBandOversampler::Stage::maxAllpasses> state;

    LANES_INLINE explicit AnyCascade (Cascade& cascadeToRun) noexcept : c (cascadeToRun), state (cascadeToRun.state) {}
    LANES_INLINE Lanes operator() (Lanes x) noexcept { return cascade (c, state, x); }
    LANES_INLINE void storeStates (std::array<Lanes, HalfBandOversampler::Stage::maxAllpasses>& out) const noexcept { out = state; }
};

/** Calls run (filter) with the cascade's filter for its all-pass count. */
template <int Common = 1, typename Run>
LANES_INLINE void withCascade (Cascade& c, Run&& run) noexcept
{
    if constexpr (Common > 8)
    {
        AnyCascade filter (c);
        run (filter);
    }
    else if (c.delayed == Common && c.direct == Common)
    {
        FixedCascade<Common, false> filter (c);
        run (filter);
    }
    else if (c.delayed == Common && c.direct == Common + 1)
    {
        FixedCascade<Common, true> filter (c);
        run (filter);
    }
    else
    {
        withCascade<Common + 1> (c, run);
    }
}
using States = std::array<Lanes, HalfBandOversampler::Stage::maxAllpasses>;

/** An up-sampling stage's loop: per input sample, lanes { left, left, right, right } through
    the cascades give the direct (even) and delayed (odd) output samples of each channel.
    yr may be null (one channel). */
LANES_INLINE void upLoop (Cascade& c, States& state, const float* l, const float* r, float* yl, float* yr, int n) noexcept
{
    withCascade (c, [&] (auto& filter) LANES_INLINE_LAMBDA {
        for (int i = 0; i < n; ++i)
        {
            const Lanes y = filter (Lanes { l[i], l[i], r[i], r[i] });
            yl[2 * i] = y[0];
            yl[2 * i + 1] = y[1];
            if (yr != nullptr)
            {
                yr[2 * i] = y[2];
                yr[2 * i + 1] = y[3];
            }
        }
        filter.storeStates (state);
    });
}

/** A down-sampling stage's loop: per output sample, the even input sample through the direct
    branch, the odd one through the delayed branch; the output is the mean of the direct
    branch's output and the delayed branch's output of the sample before. */
LANES_INLINE void downLoop (Cascade& c, States& state, Lanes& delay, const float* xl, const float* xr, float* yl, float* yr, int n) noexcept
{
    withCascade (c, [&] (auto& filter) LANES_INLINE_LAMBDA {
        for (int i = 0; i < n; ++i)
        {
            const Lanes y = filter (Lanes { xl[2 * i], xl[2 * i + 1], xr[2 * i], xr[2 * i + 1] });
            const Lanes mean = (delay + y) * 0.5f;
            yl[i] = mean[0];
            if (yr != nullptr)
                yr[i] = mean[2];
            delay = shuffleLanes<1, 1, 3, 3> (y);
        }
        filter.storeStates (state);
    });
}

#if OSTRA_AVX2_DISPATCH
// The same compiled for AVX2 (three-operand instructions, no FMA): the same results.
__attribute__ ((target ("avx2"))) void upLoopAvx2 (Cascade& c, States& state, const float* l, const float* r, float* yl, float* yr, int n) noexcept
{
    upLoop (c, state, l, r, yl, yr, n);
}

__attribute__ ((target ("avx2"))) void downLoopAvx2 (Cascade& c, States& state, Lanes& delay, const float* xl, const float* xr, float* yl, float* yr, int n) noexcept
{
    downLoop (c, state, delay, xl, xr, yl, yr, n);
}
#endif

void runUpLoop (bool avx2, Cascade& c, States& state, const float* l, const float* r, float* yl, float* yr, int n) noexcept
{
#if OSTRA_AVX2_DISPATCH
    if (avx2)
        return upLoopAvx2 (c, state, l, r, yl, yr, n);
#endif
    upLoop (c, state, l, r, yl, yr, n);
}

void runDownLoop (bool avx2, Cascade& c, States& state, Lanes& delay, const float* xl, const float* xr, float* yl, float* yr, int n) noexcept
{
#if OSTRA_AVX2_DISPATCH
    if (avx2)
        return downLoopAvx2 (c, state, delay, xl, xr, yl, yr, n);
#endif
    downLoop (c, state, delay, xl, xr, yl, yr, n);
}
} // namespace

namespace
{
/** The phase (radians, unwrapped) at angle theta of a chain of first-order all-passes
    (a + z^-1) / (1 + a z^-1): each turns by -theta + 2 atan (a sin theta / (1 + a cos theta)),
    from 0 at 0 Hz to -pi at the Nyquist frequency. */
double allpassChainPhase (const float* coefficients, int count, double theta) noexcept
{
    double phase = 0.0;
    for (int k = 0; k < count; ++k)
    {
        const auto a = static_cast<double> (coefficients[k]);
        phase += -theta + 2.0 * std::atan2 (a * std::sin (theta), 1.0 + a * std::cos (theta));
    }
    return phase;
}

/** The phase of one half-band filter, A_direct (z^2) + z^-1 A_delayed (z^2), at angle omega of
    its own (the higher) rate: the phase of the sum of two unit phasors, halfway between
    theirs. Up-sampling and down-sampling both have this form (processUpPlain, processDownPlain). */
double halfBandPhase (const HalfBandOversampler::Stage::Cascade& c, double omega) noexcept
{
    const double direct = allpassChainPhase (c.coefficients.data(), c.direct, 2.0 * omega);
    const double delayed = allpassChainPhase (c.coefficients.data() + c.direct, c.delayed, 2.0 * omega) - omega;
    return direct + 0.5 * std::remainder (delayed - direct, 2.0 * juce::MathConstants<double>::pi);
}
} // namespace

double HalfBandOversampler::phaseDelayInSamples (double frequency) const noexcept
{
    if (stages.empty() || ! (frequency > 0.0 && frequency < 0.5))
        return 0.0;

    double phase = 0.0;
    double omega = juce::MathConstants<double>::twoPi * frequency; // at the host rate
    for (const auto& stage : stages)
    {
        omega *= 0.5; // at this stage's output rate
        phase += halfBandPhase (stage.up, omega) + halfBandPhase (stage.down, omega);
    }
    return -phase / (juce::MathConstants<double>::twoPi * frequency);
}

void HalfBandOversampler::Stage::Cascade::set (std::vector<float> c)
{
    coefficients = std::move (c);
    const int size = static_cast<int> (coefficients.size());
    delayed = size / 2;
    direct = size - delayed;
    jassert (direct <= maxAllpasses);

    for (int k = 0; k < direct; ++k)
    {
        const float d = coefficients[static_cast<size_t> (k)];
        const float y = k < delayed ? coefficients[static_cast<size_t> (direct + k)] : 0.0f;
        alpha[static_cast<size_t> (k)] = Lanes { d, y, d, y };
    }
    lastIsDirectOnly = Mask { -1, 0, -1, 0 };
    state.fill (Lanes {});
}

void HalfBandOversampler::Stage::Cascade::snapToZero() noexcept
{
    // JUCE's stages snap their states after every block (JUCE_SNAP_TO_ZERO on Intel).
    for (int k = 0; k < direct; ++k)
    {
        auto& s = state[static_cast<size_t> (k)];
        const Mask tiny = ~((s < -1.0e-8f) | (s > 1.0e-8f));
        const Lanes zero {};
        s = tiny ? zero : s;
    }
}

void HalfBandOversampler::Stage::processUp (const float* const* input, int numChannels, int n) noexcept
{
    auto state = up.state;
    runUpLoop (avx2, up, state, input[0], numChannels > 1 ? input[1] : input[0],
               buffer.getWritePointer (0), numChannels > 1 ? buffer.getWritePointer (1) : nullptr, n);
    keepRightLanes (up.state, state, numChannels);
    up.snapToZero();
}

void HalfBandOversampler::Stage::processDown (float* const* output, int numChannels, int n) noexcept
{
    auto state = down.state;
    Lanes delay = downDelay;
    runDownLoop (avx2, down, state, delay, buffer.getReadPointer (0), buffer.getReadPointer (numChannels > 1 ? 1 : 0),
                 output[0], numChannels > 1 ? output[1] : nullptr, n);
    keepRightLanes (down.state, state, numChannels);
    downDelay = numChannels > 1 ? delay : (rightLanes ? downDelay : delay);
    down.snapToZero();
}

void HalfBandOversampler::processUpPlain (const std::vector<float>& c, float* state, const float* input, float* output, int n) noexcept
{
    const int numStages = static_cast<int> (c.size());
    const int delayedStages = numStages / 2;
    const int directStages = numStages - delayedStages;

    for (int i = 0; i < n; ++i)
    {
        float x = input[i];
        for (int k = 0; k < directStages; ++k)
            x = allpass (c[static_cast<size_t> (k)], state[k], x);
        output[2 * i] = x;

        x = input[i];
        for (int k = directStages; k < numStages; ++k)
            x = allpass (c[static_cast<size_t> (k)], state[k], x);
        output[2 * i + 1] = x;
    }
}

void HalfBandOversampler::processDownPlain (const std::vector<float>& c, float* state, float& delay, const float* input, float* output, int n) noexcept
{
    const int numStages = static_cast<int> (c.size());
    const int delayedStages = numStages / 2;
    const int directStages = numStages - delayedStages;

    for (int i = 0; i < n; ++i)
    {
        float x = input[2 * i];
        for (int k = 0; k < directStages; ++k)
            x = allpass (c[static_cast<size_t> (k)], state[k], x);
        const float directOut = x;

        x = input[2 * i + 1];
        for (int k = directStages; k < numStages; ++k)
            x = allpass (c[static_cast<size_t> (k)], state[k], x);

        output[i] = (delay + directOut) * 0.5f;
        delay = x;
    }
}

std::vector<float> HalfBandOversampler::designCoefficients (float transitionWidth, float stopbandDb)
{
    auto structure = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionWidth, stopbandDb);
    std::vector<float> c;
    for (int i = 0; i < structure.directPath.size(); ++i)
        c.push_back (structure.directPath.getObjectPointer (i)->coefficients[0]);
    for (int i = 1; i < structure.delayedPath.size(); ++i)
        c.push_back (structure.delayedPath.getObjectPointer (i)->coefficients[0]);
    return c;
}

HalfBandOversampler::HalfBandOversampler (int numChannels, int numStages)
    : channels (juce::jlimit (1, 2, numChannels))
{
    numStages = juce::jlimit (0, 3, numStages);

    // The latency as JUCE works it out for the same design.
    latency = juce::dsp::Oversampling<float> (static_cast<size_t> (channels), static_cast<size_t> (numStages),
                                              juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false)
                  .getLatencyInSamples();

    // The designs of JUCE's maximum-quality half-band stages.
    stages.resize (static_cast<size_t> (numStages));
    for (int n = 0; n < numStages; ++n)
    {
        const float first = n == 0 ? 0.5f : 1.0f;
        auto& stage = stages[static_cast<size_t> (n)];
        stage.up.set (designCoefficients (0.10f * first, -90.0f + 10.0f * static_cast<float> (n)));
        stage.down.set (designCoefficients (0.12f * first, -75.0f + 10.0f * static_cast<float> (n)));
    }
}

void HalfBandOversampler::initProcessing (size_t maximumNumberOfSamplesBeforeOversampling)
{
    auto length = static_cast<int> (maximumNumberOfSamplesBeforeOversampling);
    passThrough.setSize (channels, length, false, false, true);

    for (auto& stage : stages)
    {
        length *= 2;
        stage.buffer.setSize (channels, length, false, false, true);
    }
    reset();
}

void HalfBandOversampler::reset() noexcept
{
    passThrough.clear();
    for (auto& stage : stages)
    {
        stage.up.state.fill (Lanes {});
        stage.down.state.fill (Lanes {});
        stage.downDelay = Lanes {};
        stage.buffer.clear();
    }
}

juce::dsp::AudioBlock<float> HalfBandOversampler::processSamplesUp (const juce::dsp::AudioBlock<const float>& input) noexcept
{
    const int inputChannels = juce::jmin (channels, static_cast<int> (input.getNumChannels()));
    int n = static_cast<int> (input.getNumSamples());

    if (stages.empty())
    {
        for (int ch = 0; ch < inputChannels; ++ch)
            passThrough.copyFrom (ch, 0, input.getChannelPointer (static_cast<size_t> (ch)), n);
        return juce::dsp::AudioBlock<float> (passThrough).getSubBlock (0, static_cast<size_t> (n));
    }

    const float* in[2] { input.getChannelPointer (0), input.getChannelPointer (static_cast<size_t> (inputChannels - 1)) };
    int activeChannels = inputChannels;

    for (auto& stage : stages)
    {
        stage.processUp (in, activeChannels, n);
        in[0] = stage.buffer.getReadPointer (0);
        in[1] = stage.buffer.getReadPointer (channels - 1);
        activeChannels = channels; // as JUCE, the later stages run every prepared channel
        n *= 2;
    }

    return juce::dsp::AudioBlock<float> (stages.back().buffer).getSubBlock (0, static_cast<size_t> (n));
}

void HalfBandOversampler::processSamplesDown (juce::dsp::AudioBlock<float>& output) noexcept
{
    const int outputChannels = juce::jmin (channels, static_cast<int> (output.getNumChannels()));
    const int n = static_cast<int> (output.getNumSamples());

    if (stages.empty())
    {
        for (int ch = 0; ch < outputChannels; ++ch)
            juce::FloatVectorOperations::copy (output.getChannelPointer (static_cast<size_t> (ch)), passThrough.getReadPointer (ch), n);
        return;
    }

    for (size_t s = stages.size() - 1; s > 0; --s)
    {
        auto& below = stages[s - 1].buffer;
        float* out[2] { below.getWritePointer (0), below.getWritePointer (channels - 1) };
        stages[s].processDown (out, channels, n << static_cast<int> (s));
    }

    float* out[2] { output.getChannelPointer (0), output.getChannelPointer (static_cast<size_t> (outputChannels - 1)) };
    stages.front().processDown (out, outputChannels, n);
}

void HalfBandOversampler::useInstructionSet (Ostra::VectorMath::InstructionSet set) noexcept
{
    for (auto& stage : stages)
        stage.avx2 = set == Ostra::VectorMath::InstructionSet::avx2 && Ostra::VectorMath::bestInstructionSet() == set;
}

void HalfBandOversampler::addStateTo (StateImage& image) const noexcept
{
    for (const auto& stage : stages)
    {
        image.add (stage.up.state);
        image.add (stage.down.state);
        image.add (stage.downDelay);
    }
}
