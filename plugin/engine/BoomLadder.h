#pragma once

#include "engine/StereoLanes.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

/** juce::dsp::LadderFilter<float> as the Boom path uses it: its default mode (12 dB/octave
    low-pass, drive 1.2), one or two channels. The arithmetic is the class's, in the same
    order, so the output is the same; it reads one buffer and writes another, and works out
    the per-sample coefficients once for both channels, with its states in registers. */
class BoomLadder
{
public:
    BoomLadder();

    /** Sample rate and channel count (at most 2); clears the states and lands the glides. */
    void prepare (const juce::dsp::ProcessSpec& setup) noexcept;
    void reset() noexcept;

    void setCutoffFrequencyHz (float newCutoff) noexcept;
    void setResonance (float newResonance) noexcept;

    /** output[ch][i] = the filtered input[ch][i], for the prepared channels (output[1] may be
        null in mono). */
    void process (const float* const* input, float* const* output, int numSamples) noexcept;

    /** Filters numSamples samples of the prepared channels of input and hands each sample's
        outputs to perSample (index, left, right), right being 0 in mono. The loop is this
        one, so that other work per sample overlaps the ladder's long chain of dependent
        operations from one sample to the next. */
    template <typename PerSample>
    void process (const float* const* input, int numSamples, PerSample&& perSample) noexcept
    {
        if (channels > 1)
            run<2> (input, numSamples, perSample);
        else
            run<1> (input, numSamples, perSample);
    }

    /** The stereo case of process() with both channels in two lanes of one register: hands
        each sample's outputs to perSample (index, lanes), left in lane 0 and right in lane 1.
        Each lane computes exactly what step() computes for its channel. Needs two channels. */
    template <typename PerSample>
    LANES_INLINE void processStereoLanes (const float* const* input, int numSamples, PerSample&& perSample) noexcept
    {
        LaneState s;
        for (size_t j = 0; j < s.size(); ++j)
            s[j] = stereoLanes (state[0][j], state[1][j]);
        const Constants k = constants;

        const auto sample = [&] (int i, const Stage& stage) __attribute__ ((always_inline))
        {
            perSample (i, stepLanes (s, stage, k, stereoLanes (input[0][i], input[1][i])));
        };

        if (cutoffTransformSmoother.isSmoothing() || scaledResonanceSmoother.isSmoothing())
        {
            for (int i = 0; i < numSamples; ++i)
            {
                const float a1 = cutoffTransformSmoother.getNextValue();
                sample (i, stageFor (a1, scaledResonanceSmoother.getNextValue()));
            }
        }
        else
        {
            const Stage stage = stageFor (cutoffTransformSmoother.getTargetValue(), scaledResonanceSmoother.getTargetValue());
            for (int i = 0; i < numSamples; ++i)
                sample (i, stage);
        }

        for (size_t j = 0; j < s.size(); ++j)
        {
            state[0][j] = s[j][0];
            state[1][j] = s[j][1];
        }
    }

    bool isStereo() const noexcept { return channels > 1; }

private:
    using State = std::array<float, 5>;
    using LaneState = std::array<StereoLanes, 5>;

    /** The values of one sample that LadderFilter::processSample derives before its stages. */
    struct Stage
    {
        float a1, b0, b1, resonance;
    };

    /** The settings the stages read, and the saturation table as LookupTableTransform builds
        and reads it (numPoints values of tanh over [-5, 5] and a guard entry). */
    struct Constants
    {
        static constexpr int numPoints = 128;
        float gain = 0.0f, gain2 = 0.0f, drive = 1.2f, drive2 = 0.0f, comp = 0.5f;
        float outputGain = 1.2f; // LadderFilter's output mix in this mode: 1.2 times the second stage
        float minInput = -5.0f, maxInput = 5.0f, scaler = 0.0f, offset = 0.0f;
        std::array<float, numPoints + 1> table {};

        float saturation (float value) const noexcept
        {
            const float index = scaler * juce::jlimit (minInput, maxInput, value) + offset;
            const auto i = static_cast<unsigned int> (index);
            const float f = index - static_cast<float> (i);
            return juce::jmap (f, table[i], table[i + 1]);
        }

        /** saturation() lane by lane (lanes 0 and 1; the table is read per lane). */
        LANES_INLINE StereoLanes saturation (StereoLanes value) const noexcept
        {
            using Indices = int __attribute__ ((vector_size (16)));
            const StereoLanes clamped = value < minInput ? broadcast (minInput) : (maxInput < value ? broadcast (maxInput) : value);
            const StereoLanes index = scaler * clamped + offset;
            const Indices i = __builtin_convertvector (index, Indices);   // truncation, as the cast above
            const StereoLanes f = index - __builtin_convertvector (i, StereoLanes);
            const auto at = [this] (int j) noexcept { return table[static_cast<size_t> (j)]; };
            const StereoLanes low = stereoLanes (at (i[0]), at (i[1]));
            const StereoLanes high = stereoLanes (at (i[0] + 1), at (i[1] + 1));
            return low + f * (high - low);   // jmap (f, low, high)
        }
    };

    static Stage stageFor (float a1, float scaledResonance) noexcept
    {
        const float g = a1 * -1.0f + 1.0f;
        return { a1, g * 0.76923076923f, g * 0.23076923076f, scaledResonance * -4.0f };
    }

    template <int Channels, typename PerSample>
    void run (const float* const* input, int numSamples, PerSample& perSample) noexcept
    {
        // Locals, which nothing the callback writes can alias, so they stay in registers.
        State s0 = state[0], s1 = state[1];
        const Constants k = constants;

        const auto sample = [&] (int i, const Stage& stage) noexcept
        {
            const float left = step (s0, stage, k, input[0][i]);
            const float right = Channels > 1 ? step (s1, stage, k, input[1][i]) : 0.0f;
            perSample (i, left, right);
        };

        if (cutoffTransformSmoother.isSmoothing() || scaledResonanceSmoother.isSmoothing())
        {
            for (int i = 0; i < numSamples; ++i)
            {
                const float a1 = cutoffTransformSmoother.getNextValue();
                sample (i, stageFor (a1, scaledResonanceSmoother.getNextValue()));
            }
        }
        else
        {
            // Both glides have landed: every getNextValue() would return the target.
            const Stage stage = stageFor (cutoffTransformSmoother.getTargetValue(), scaledResonanceSmoother.getTargetValue());
            for (int i = 0; i < numSamples; ++i)
                sample (i, stage);
        }

        state[0] = s0;
        state[1] = s1;
    }

    /** LadderFilter::processSample for one channel. */
    static float step (State& s, const Stage& stage, const Constants& k, float in) noexcept
    {
        const float dx = k.gain * k.saturation (k.drive * in);
        const float a = dx + stage.resonance * (k.gain2 * k.saturation (k.drive2 * s[4]) - dx * k.comp);
        const float b = stage.b1 * s[0] + stage.a1 * s[1] + stage.b0 * a;
        const float c = stage.b1 * s[1] + stage.a1 * s[2] + stage.b0 * b;
        const float d = stage.b1 * s[2] + stage.a1 * s[3] + stage.b0 * c;
        const float e = stage.b1 * s[3] + stage.a1 * s[4] + stage.b0 * d;

        s = { a, b, c, d, e };

        // LadderFilter returns a * 0 + b * 0 + c * 1.2 + d * 0 + e * 0 in this mode; the zero
        // terms change nothing (the states are finite), except the sign of a zero output.
        return c * k.outputGain;
    }

    /** step() for both channels at once, with the same operations in the same order. */
    LANES_INLINE static StereoLanes stepLanes (LaneState& s, const Stage& stage, const Constants& k, StereoLanes in) noexcept
    {
        const StereoLanes dx = k.gain * k.saturation (k.drive * in);
        const StereoLanes a = dx + stage.resonance * (k.gain2 * k.saturation (k.drive2 * s[4]) - dx * k.comp);
        const StereoLanes b = stage.b1 * s[0] + stage.a1 * s[1] + stage.b0 * a;
        const StereoLanes c = stage.b1 * s[1] + stage.a1 * s[2] + stage.b0 * b;
        const StereoLanes d = stage.b1 * s[2] + stage.a1 * s[3] + stage.b0 * c;
        const StereoLanes e = stage.b1 * s[3] + stage.a1 * s[4] + stage.b0 * d;

        s = { a, b, c, d, e };
        return c * k.outputGain;
    }

    void setSampleRate (float newValue) noexcept;
    void updateCutoffFreq() noexcept { cutoffTransformSmoother.setTargetValue (std::exp (cutoffFreqHz * cutoffFreqScaler)); }
    void updateResonance() noexcept { scaledResonanceSmoother.setTargetValue (juce::jmap (resonance, 0.1f, 1.0f)); }

    std::array<State, 2> state {};
    int channels = 2;

    Constants constants;

    juce::SmoothedValue<float> cutoffTransformSmoother, scaledResonanceSmoother;

    float cutoffFreqHz = 200.0f;
    float resonance = 0.0f;
    float cutoffFreqScaler = 0.0f;
};
