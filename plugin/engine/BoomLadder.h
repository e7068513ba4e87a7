#pragma once

#include "engine/Lanes.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>

/** juce::dsp::LadderFilter<float> as the Boom path uses it: its default mode (12 dB/octave
    low-pass, drive 1.2), one or two channels. While cutoff or resonance glide, the arithmetic
    is the class's, in the same order (step()); once they hold, the last stage's state is
    taken by a shorter route that differs by float rounding only (stepSteady()). It reads one
    buffer and writes another, and works out the per-sample coefficients once for both
    channels, with its states in registers. */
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
        Each lane computes exactly what process() computes for its channel. Needs two channels. */
    template <typename PerSample>
    LANES_INLINE void processStereoLanes (const float* const* input, int numSamples, PerSample&& perSample) noexcept
    {
        LaneState s;
        for (size_t j = 0; j < s.size(); ++j)
            s[j] = stereoLanes (state[0][j], state[1][j]);
        const Constants k = constants;

        if (cutoffTransformSmoother.isSmoothing() || scaledResonanceSmoother.isSmoothing())
        {
            for (int i = 0; i < numSamples; ++i)
            {
                const float a1 = cutoffTransformSmoother.getNextValue();
                const Stage stage = stageFor (a1, scaledResonanceSmoother.getNextValue());
                perSample (i, step (s, stage, k, stereoLanes (input[0][i], input[1][i])));
            }
        }
        else
        {
            // The driven inputs need no state, so they are worked out a chunk at a time in
            // loops the compiler vectorises, which leaves the per-sample loop shorter.
            const Stage stage = stageFor (cutoffTransformSmoother.getTargetValue(), scaledResonanceSmoother.getTargetValue());
            const Shortcut shortcut = shortcutFor (stage, k);
            constexpr int chunk = 256;
            float driven[2 * chunk];
            for (int start = 0; start < numSamples; start += chunk)
            {
                const int length = std::min (chunk, numSamples - start);
                k.drivenInputs (input[0] + start, input[1] + start, driven, length);
                for (int i = 0; i < length; ++i)
                    perSample (start + i, stepSteady (s, stage, shortcut, k, loadPair (driven + 2 * i)));
            }
        }

        for (size_t j = 0; j < s.size(); ++j)
        {
            state[0][j] = s[j][0];
            state[1][j] = s[j][1];
        }
    }

    bool isStereo() const noexcept { return channels > 1; }

private:
    template <typename Value>
    using StateOf = std::array<Value, 5>;
    using State = StateOf<float>;
    using LaneState = StateOf<StereoLanes>;

    /** The values of one sample that LadderFilter::processSample derives before its stages. */
    struct Stage
    {
        float a1, b0, b1, resonance;
    };

    /** The saturation table as LookupTableTransform builds and reads it (numPoints values of
        tanh over [-5, 5], read with linear interpolation), stored as each segment's start and
        rise, so that a lookup reads one pair. */
    struct Segment
    {
        float start, rise;
    };

    /** The settings the stages read, and the saturation table. */
    struct Constants
    {
        static constexpr int numPoints = 128;
        float gain = 0.0f, gain2 = 0.0f, drive = 1.2f, drive2 = 0.0f, comp = 0.5f;
        float outputGain = 1.2f; // LadderFilter's output mix in this mode: 1.2 times the second stage
        float minInput = -5.0f, maxInput = 5.0f, scaler = 0.0f, offset = 0.0f;
        static constexpr float lastIndex = numPoints - 1;
        float feedbackScaler = 0.0f;
        std::array<Segment, numPoints> segments {};

        /** The input's term of the first stage, gain * saturation (drive * in), which no
            state feeds. */
        LANES_INLINE float drivenInput (float in) const noexcept { return gain * saturation (drive * in); }

        /** drivenInput() of both channels, interleaved: out[2i + ch] = drivenInput (in[ch][i]),
            in a loop the compiler vectorises. */
        LANES_INLINE void drivenInputs (const float* left, const float* right, float* out, int n) const noexcept
        {
            for (int i = 0; i < n; ++i)
            {
                out[2 * i] = drivenInput (left[i]);
                out[2 * i + 1] = drivenInput (right[i]);
            }
        }

        /** value limited to [low, high] as jlimit limits it, but a NaN becomes low, so that no
            input can index outside the table. */
        LANES_INLINE static float limit (float low, float high, float value) noexcept
        {
            return value >= low ? (value <= high ? value : high) : low;
        }

        LANES_INLINE float saturation (float value) const noexcept
        {
            return interpolate (scaler * limit (minInput, maxInput, value) + offset);
        }

        /** saturation (drive2 * value) with the drive folded into the scaling, one multiply
            shorter (the index may differ from saturation()'s in its last bit). */
        LANES_INLINE float feedbackSaturation (float value) const noexcept
        {
            return interpolate (limit (0.0f, lastIndex, feedbackScaler * value + offset));
        }

        LANES_INLINE float interpolate (float index) const noexcept
        {
            const int i = static_cast<int> (index); // index >= 0: truncation
            const float f = index - static_cast<float> (i);
            const auto& segment = segments[static_cast<size_t> (i)];
            return segment.start + f * segment.rise; // jmap (f, table[i], table[i + 1])
        }

        /** limit() lane by lane: the larger and then the smaller value, which sends a NaN to
            low as limit() does and differs from it only in giving +0 for -0 (a -0 index reads
            segment 0 with the same fraction either way). */
        LANES_INLINE static StereoLanes limit (float low, float high, StereoLanes value) noexcept
        {
            return laneMin (laneMax (value, broadcast (low)), broadcast (high));
        }

        /** saturation() lane by lane (lanes 0 and 1; the table is read per lane). */
        LANES_INLINE StereoLanes saturation (StereoLanes value) const noexcept
        {
            return interpolate (scaler * limit (minInput, maxInput, value) + offset);
        }

        /** feedbackSaturation() lane by lane. */
        LANES_INLINE StereoLanes feedbackSaturation (StereoLanes value) const noexcept
        {
            return interpolate (limit (0.0f, lastIndex, feedbackScaler * value + offset));
        }

        LANES_INLINE StereoLanes interpolate (StereoLanes index) const noexcept
        {
            using Indices = int __attribute__ ((vector_size (16)));
            const Indices i = __builtin_convertvector(index, Indices); // truncation, as the cast above
            const StereoLanes f = index - __builtin_convertvector(i, StereoLanes);

            // Each lane's segment in one 8-byte read: { left start, left rise, right start, right rise }.
            static_assert (sizeof (Segment) == 2 * sizeof (float));
            const StereoLanes pairs = loadPairs (&segments[static_cast<unsigned int> (i[0])].start, &segments[static_cast<unsigned int> (i[1])].start);
            return shuffleLanes<0, 2, 0, 2> (pairs) + f * shuffleLanes<1, 3, 1, 3> (pairs);
        }
    };

    /** The new state of the last stage as one sum over the old states, the input term and
        the feedback saturation (the four stages' recursions written out), so that from one
        sample's last stage to the next only the saturation, a multiply and an add remain.
        Worked out once while cutoff and resonance hold still. */
    struct Shortcut
    {
        float s0, s1, s2, s3, s4, input, feedback;
    };

    static Stage stageFor (float a1, float scaledResonance) noexcept
    {
        const float g = a1 * -1.0f + 1.0f;
        return { a1, g * 0.76923076923f, g * 0.23076923076f, scaledResonance * -4.0f };
    }

    static Shortcut shortcutFor (const Stage& stage, const Constants& k) noexcept
    {
        // e = b1 s3 + a1 s4 + b0 d, d = b1 s2 + a1 s3 + b0 c, and so on down to
        // a = dx (1 - resonance comp) + resonance gain2 saturation.
        const float b0 = stage.b0, b1 = stage.b1, a1 = stage.a1;
        const float fourth = b0 * b0 * b0 * b0;
        const float s3 = b1 + b0 * a1;
        const float s2 = b0 * s3;
        const float s1 = b0 * s2;
        return { b0 * b0 * b0 * b1, s1, s2, s3, a1,
                 fourth * (1.0f - stage.resonance * k.comp), fourth * stage.resonance * k.gain2 };
    }

    template <int Channels, typename PerSample>
    void run (const float* const* input, int numSamples, PerSample& perSample) noexcept
    {
        // Locals, which nothing the callback writes can alias, so they stay in registers.
        State s0 = state[0], s1 = state[1];
        const Constants k = constants;

        if (cutoffTransformSmoother.isSmoothing() || scaledResonanceSmoother.isSmoothing())
        {
            for (int i = 0; i < numSamples; ++i)
            {
                const float a1 = cutoffTransformSmoother.getNextValue();
                const Stage stage = stageFor (a1, scaledResonanceSmoother.getNextValue());
                const float left = step (s0, stage, k, input[0][i]);
                const float right = Channels > 1 ? step (s1, stage, k, input[1][i]) : 0.0f;
                perSample (i, left, right);
            }
        }
        else
        {
            // Both glides have landed: every getNextValue() would return the target.
            const Stage stage = stageFor (cutoffTransformSmoother.getTargetValue(), scaledResonanceSmoother.getTargetValue());
            const Shortcut shortcut = shortcutFor (stage, k);
            for (int i = 0; i < numSamples; ++i)
            {
                const float left = stepSteady (s0, stage, shortcut, k, k.drivenInput (input[0][i]));
                const float right = Channels > 1 ? stepSteady (s1, stage, shortcut, k, k.drivenInput (input[1][i])) : 0.0f;
                perSample (i, left, right);
            }
        }

        state[0] = s0;
        state[1] = s1;
    }

    /** LadderFilter::processSample for one channel (Value float) or both in two lanes
        (StereoLanes, the same operations in the same order per lane). */
    template <typename Value>
    LANES_INLINE static Value step (StateOf<Value>& s, const Stage& stage, const Constants& k, Value in) noexcept
    {
        const Value dx = k.gain * k.saturation (k.drive * in);
        const Value a = dx + stage.resonance * (k.gain2 * k.saturation (k.drive2 * s[4]) - dx * k.comp);
        const Value b = stage.b1 * s[0] + stage.a1 * s[1] + stage.b0 * a;
        const Value c = stage.b1 * s[1] + stage.a1 * s[2] + stage.b0 * b;
        const Value d = stage.b1 * s[2] + stage.a1 * s[3] + stage.b0 * c;
        const Value e = stage.b1 * s[3] + stage.a1 * s[4] + stage.b0 * d;

        s = { a, b, c, d, e };

        // LadderFilter returns a * 0 + b * 0 + c * 1.2 + d * 0 + e * 0 in this mode; the zero
        // terms change nothing (the states are finite), except the sign of a zero output.
        return c * k.outputGain;
    }

    /** step() with the last stage's state from the shortcut, for the driven input dx
        (Constants::drivenInput): the first four stages are step()'s, the last one's state
        differs from step()'s by float rounding only. */
    template <typename Value>
    LANES_INLINE static Value stepSteady (StateOf<Value>& s, const Stage& stage, const Shortcut& q, const Constants& k, Value dx) noexcept
    {
        const Value feedback = k.feedbackSaturation (s[4]);
        const Value a = dx + stage.resonance * (k.gain2 * feedback - dx * k.comp);
        const Value b = stage.b1 * s[0] + stage.a1 * s[1] + stage.b0 * a;
        const Value c = stage.b1 * s[1] + stage.a1 * s[2] + stage.b0 * b;
        const Value d = stage.b1 * s[2] + stage.a1 * s[3] + stage.b0 * c;

        // The terms known early first; the previous sample's fourth stage and this sample's
        // saturation arrive last.
        const Value e = ((((q.s0 * s[0] + q.s1 * s[1]) + q.s2 * s[2]) + q.input * dx) + q.s4 * s[4]) + q.s3 * s[3] + q.feedback * feedback;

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
