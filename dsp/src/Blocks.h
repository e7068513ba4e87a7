#pragma once

// Building blocks shared by the compressor models.
// Internal; not part of the public API. The unit tests include this header
// directly to check the blocks on their own.

#include <Ostra/VectorMath.h>

#include <algorithm>
#include <cstddef>
#include <cmath>

namespace Ostra::detail
{

// Natural log of the share of a step still left after the stated time:
// ln 0.01 for "99 %" times, ln 0.367 for classic 1/e time constants.
// Single-precision constants in both instantiations.
inline constexpr float kLogResidual99 = -4.605f;
inline constexpr float kLogResidualE = -1.00239343f;
inline constexpr float kMilliseconds = 0.001f;
inline constexpr float kDefaultSampleRate = 44100.0f;

// Block processing works through chunks of at most this many samples, with
// the intermediate signals in arrays on the stack.
inline constexpr int kChunk = 64;

// Float block processing is compiled for the baseline instruction set and,
// where OSTRA_AVX2_DISPATCH (VectorMath.h), once more for AVX2. The block
// functions are forced inline into the two entry points (ModelBase.h), so
// that each copy is compiled for its instruction set.
#if OSTRA_AVX2_DISPATCH
    #define OSTRA_BLOCK_INLINE __attribute__ ((always_inline)) inline
#else
    #define OSTRA_BLOCK_INLINE inline
#endif

// One-pole coefficient that covers the given share of a step in timeMs.
// 0 ms (or a rate of 0) gives 1, i.e. no smoothing.
template <typename T>
inline T timeToCoefficient (T timeMs, T sampleRate, T logResidual) noexcept
{
    if (timeMs == T (0))
        return T (1);
    return T (1) - std::exp (logResidual / (timeMs * T (kMilliseconds) * sampleRate));
}

// One step of a one-pole filter from state towards input: state + coefficient * (input -
// state), written so that the new state waits on the old one for a multiply and an add only
// (the part from the input is worked out beside them). Filters that run one sample after
// another are bound by that wait.
template <typename T>
inline T glide (T state, T input, T coefficient) noexcept
{
    return (T (1) - coefficient) * state + coefficient * input;
}

inline constexpr double kLn10Over20 = 0.11512925464970228420;

// 10^(dB/20), through exp (much cheaper than pow).
template <typename T>
inline T decibelsToGain (T dB) noexcept
{
    return std::exp (dB * T (kLn10Over20));
}

// One-pole parameter smoother that lands exactly on its target: once the glide
// stalls in floating point (or alternates between two values) the next step
// returns the target itself.
template <typename T>
struct Smoother
{
    T sampleRate = T (kDefaultSampleRate);
    T timeMs;
    T coefficient = T (1);
    T current;
    T previous = T (1);
    T logResidual;

    Smoother (T time, T initial, T residual) noexcept
        : timeMs (time), current (initial), logResidual (residual)
    {
        init (sampleRate);
    }

    // Keeps the output; re-arms the stall detection.
    void init (T rate) noexcept
    {
        sampleRate = rate;
        coefficient = timeToCoefficient (timeMs, sampleRate, logResidual);
        previous = current == T (0) ? T (1) : -current;
    }

    void setTime (T time) noexcept
    {
        timeMs = time;
        coefficient = timeToCoefficient (timeMs, sampleRate, logResidual);
    }

    T process (T target) noexcept
    {
        step (current, previous, target);
        return current;
    }

    // n steps of process (target) into out. A glide that has landed on the
    // target stays there, so that case is a fill; it returns true then.
    bool processChunk (T target, T* out, int n) noexcept
    {
        if (current == target && previous == target)
        {
            for (int i = 0; i < n; ++i)
                out[i] = target;
            return true;
        }

        T c = current, p = previous; // locals: out cannot alias them
        for (int i = 0; i < n; ++i)
        {
            step (c, p, target);
            out[i] = c;
        }
        current = c;
        previous = p;
        return false;
    }

    // process() for each target in place.
    void processChunk (T* targetToOutput, int n) noexcept
    {
        T c = current, p = previous;
        for (int i = 0; i < n; ++i)
        {
            step (c, p, targetToOutput[i]);
            targetToOutput[i] = c;
        }
        current = c;
        previous = p;
    }

    // The step of process() on a given output and previous value.
    void step (T& output, T& before, T target) const noexcept
    {
        // A coefficient of 1 means no glide: the target itself.
        const T candidate = coefficient == T (1) ? target : glide (output, target, coefficient);
        if (candidate == before)
        {
            before = target;
            output = target;
        }
        else
        {
            before = output;
            output = candidate;
        }
    }

    // Plain one-pole step for signals rather than parameters: the landing
    // above would fire on any input that repeats with period 2 (the glide
    // then alternates between two values) and throw the output onto the
    // momentary input.
    T track (T input) noexcept
    {
        current = glide (current, input, coefficient);
        return current;
    }
};

// Attack/release follower: the attack side while the input is above the
// state, the release side while it is below. A NaN input leaves it unchanged.
template <typename T>
struct Envelope
{
    T sampleRate = T (kDefaultSampleRate);
    T attackMs;
    T releaseMs;
    T attackCoefficient = T (1);
    T releaseCoefficient = T (1);
    T state;
    T logResidual;

    Envelope (T attack, T release, T initial, T residual) noexcept
        : attackMs (attack), releaseMs (release), state (initial), logResidual (residual)
    {
        init (sampleRate);
    }

    void init (T rate) noexcept
    {
        sampleRate = rate;
        attackCoefficient = coefficientFor (attackMs);
        releaseCoefficient = coefficientFor (releaseMs);
    }

    T coefficientFor (T timeMs) const noexcept { return timeToCoefficient (timeMs, sampleRate, logResidual); }

    void setAttack (T timeMs) noexcept
    {
        attackMs = timeMs;
        attackCoefficient = coefficientFor (timeMs);
    }

    void setRelease (T timeMs) noexcept
    {
        releaseMs = timeMs;
        releaseCoefficient = coefficientFor (timeMs);
    }

    T process (T x) noexcept
    {
        return process (x, releaseCoefficient);
    }

    // process() with the given release coefficient in place of releaseCoefficient.
    T process (T x, T release) noexcept
    {
        if (x > state)
            state = glide (state, x, attackCoefficient);
        else if (x < state)
            state = glide (state, x, release);
        return state;
    }

    // process() for each value in place.
    void processChunk (T* values, int n) noexcept
    {
        Envelope local = *this; // values cannot alias a local
        for (int i = 0; i < n; ++i)
            values[i] = local.process (values[i]);
        state = local.state;
    }
};

template <typename T>
struct Saturator
{
    static void process (T& x) noexcept { x = std::tanh (x); }
};

// Stereo compressor core: detector, gain computer with optional soft knee,
// ballistics in dB, an optional saturation stage driven by the amount of gain
// reduction, and the gain itself. The owning model writes the fields directly.
template <typename T>
struct CompressorStereo
{
    T ratio = T (1);
    T threshold = T (0);
    T gainReduction = T (0);    // dB, 0 or below
    T deepestReduction = T (0); // the lowest gainReduction since the owner last took it
    T kneeWidth = T (0);        // 0 is a hard knee
    T kneeLow = T (0);
    T kneeHigh = T (0);
    bool saturate = false;
    T saturationDrive = T (0);
    T saturationRange = T (-12); // reduction (dB) at which the saturation amount reaches 1
    bool rmsDetection = false;
    bool sideChain = false;
    T floorDb = T (-96);
    T floorLinear = decibelsToGain (T (-96));

    Envelope<T> gainEnvelope { T (0), T (0), T (0), T (kLogResidual99) };
    Envelope<T> saturationGain { T (0), T (1), T (1), T (kLogResidualE) };
    Smoother<T> saturationAmount { T (20), T (0), T (kLogResidual99) };
    Smoother<T> rmsSmoother { T (30), T (0), T (kLogResidualE) };
    Smoother<T> ratioSmoother { T (20), T (1), T (kLogResidual99) };
    Smoother<T> thresholdSmoother { T (20), T (0), T (kLogResidual99) };

    // Recomputes coefficients only; no state is cleared.
    void init (float sampleRate) noexcept
    {
        const T rate = T (sampleRate);
        gainEnvelope.init (rate);
        saturationGain.init (rate);
        saturationAmount.init (rate);
        rmsSmoother.init (rate);
        ratioSmoother.init (rate);
        thresholdSmoother.init (rate);
    }

    // Knee bounds follow the threshold target, not its glide.
    void updateKnee() noexcept
    {
        kneeLow = threshold - kneeWidth / T (2);
        kneeHigh = threshold + kneeWidth / T (2);
    }

    T levelDb (T detector) const noexcept
    {
        return detector < floorLinear ? floorDb : T (20) * std::log10 (detector);
    }

    // Wanted reduction in dB (>= 0) for a level x. The knee uses the stored
    // bounds, the straight part the (smoothed) threshold passed in.
    static T wantedReduction (T x, T thresholdDb, T slope, T width, T low, T high) noexcept
    {
        T gain;
        if (width > T (0) && low < x && x < high)
        {
            const T over = x - low;
            gain = -slope * over * over / (T (2) * width);
        }
        else
        {
            gain = (thresholdDb - x) * slope;
        }
        return -std::min (T (0), gain);
    }

    // Folds a chunk's gain reductions (dB, 0 or below) into deepestReduction, in eight
    // independent lanes that the compiler keeps in vector registers (one min per eight
    // samples); a NaN leaves a lane as it was.
    OSTRA_BLOCK_INLINE void noteReductions (const T* reductionDb, int n) noexcept
    {
        constexpr int lanes = 8;
        T deepest[lanes];
        std::fill (deepest, deepest + lanes, deepestReduction);
        int i = 0;
        for (; i + lanes <= n; i += lanes)
            for (int k = 0; k < lanes; ++k)
                deepest[k] = reductionDb[i + k] < deepest[k] ? reductionDb[i + k] : deepest[k];
        for (; i < n; ++i)
            deepest[0] = reductionDb[i] < deepest[0] ? reductionDb[i] : deepest[0];
        deepestReduction = *std::min_element (deepest, deepest + lanes);
    }

    static T rectifiedMean (T left, T right) noexcept { return (std::abs (left) + std::abs (right)) * T (0.5); }

    // Detector input of each sample, as process() picks it. A null side
    // chain reads as silence.
    OSTRA_BLOCK_INLINE void detect (const T* left, const T* right, const T* sideChainSamples, T* detector, int n) const noexcept
    {
        if (sideChain)
            for (int i = 0; i < n; ++i)
                detector[i] = sideChainSamples != nullptr ? std::abs (sideChainSamples[i]) : T (0);
        else
            for (int i = 0; i < n; ++i)
                detector[i] = rectifiedMean (left[i], right[i]);
    }

    void process (T& left, T& right, T sideChainSample) noexcept
    {
        T detector = sideChain ? std::abs (sideChainSample) : rectifiedMean (left, right);
        if (rmsDetection)
        {
            const T meanSquare = rmsSmoother.track (detector * detector);
            detector = std::sqrt (std::max (meanSquare, T (0)));
        }

        const T level = levelDb (detector);
        const T smoothedThreshold = thresholdSmoother.process (threshold);
        const T smoothedRatio = ratioSmoother.process (ratio);
        const T slope = T (1) - T (1) / smoothedRatio;

        const T wanted = wantedReduction (level, smoothedThreshold, slope, kneeWidth, kneeLow, kneeHigh);
        gainReduction = -gainEnvelope.process (wanted);
        deepestReduction = std::min (deepestReduction, gainReduction);

        if (saturate)
            applySaturation (left, right);

        const T gain = decibelsToGain (gainReduction);
        left *= gain;
        right *= gain;
    }

    // Block processing: process() over a chunk of n <= kChunk samples, in
    // three stages that each run over the whole chunk. The recursions
    // (smoothers, envelopes) are plain loops; everything without state
    // (log10, tanh, exp, the gain computer) runs in loops the compiler
    // vectorises. With saturation on, stage 2 needs the shaper gains of
    // shaperGains() first.

    // Stage 1: the wanted reduction of each sample (>= 0 dB) from its
    // detector input, or from its mean square with RMS detection.
    OSTRA_BLOCK_INLINE void wantedReductionsChunk (const T* input, T* wanted, int n) noexcept
    {
        if (rmsDetection)
            wantedReductionsChunk<true> (input, wanted, n);
        else
            wantedReductionsChunk<false> (input, wanted, n);
    }

    template <bool fromMeanSquares>
    OSTRA_BLOCK_INLINE void wantedReductionsChunk (const T* input, T* wanted, int n) noexcept
    {
        using VectorMath::select;

        // The level of each sample in dB (into wanted)...
        const T floorLevel = floorLinear, floorLevelDb = floorDb;
        for (int i = 0; i < n; ++i)
        {
            // std::max (x, 0) as a select, which vectorises.
            const T detector = fromMeanSquares ? std::sqrt (select (input[i] < T (0), T (0), input[i])) : input[i];
            wanted[i] = select (detector < floorLevel, floorLevelDb, T (20) * VectorMath::log10 (detector));
        }

        // ...then wantedReduction() of it, with the knee test and landed glides
        // taken out of the loop.
        T thresholdDb[kChunk], ratios[kChunk];
        const bool steadyThreshold = thresholdSmoother.processChunk (threshold, thresholdDb, n);
        const bool steadyRatio = ratioSmoother.processChunk (ratio, ratios, n);
        const T low = kneeLow, high = kneeHigh, width = kneeWidth;
        T* x = wanted;

        if (steadyThreshold && steadyRatio)
        {
            const T thresholdNow = threshold, slope = T (1) - T (1) / ratio; // what the fills hold
            if (width > T (0))
            {
                const T kneeScale = T (2) * width;
                for (int i = 0; i < n; ++i)
                {
                    const T over = x[i] - low;
                    const T gain = select ((low < x[i]) & (x[i] < high), -slope * over * over / kneeScale, (thresholdNow - x[i]) * slope);
                    x[i] = -select (gain < T (0), gain, T (0));
                }
            }
            else
            {
                for (int i = 0; i < n; ++i)
                {
                    const T gain = (thresholdNow - x[i]) * slope;
                    x[i] = -select (gain < T (0), gain, T (0));
                }
            }
            return;
        }

        for (int i = 0; i < n; ++i)
        {
            const T slope = T (1) - T (1) / ratios[i];
            const T over = x[i] - low;
            const bool inKnee = (width > T (0)) & (low < x[i]) & (x[i] < high);
            const T gain = select (inKnee, -slope * over * over / (T (2) * width), (thresholdDb[i] - x[i]) * slope);
            x[i] = -select (gain < T (0), gain, T (0));
        }
    }

    // Before stage 2, with saturation on: tanh(a)/a of each sample's rectified
    // mean a (NaN at silence, which the follower ignores).
    OSTRA_BLOCK_INLINE static void shaperGains (const T* left, const T* right, T* gains, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            const T level = rectifiedMean (left[i], right[i]);
            gains[i] = VectorMath::tanh (level) / level;
        }
    }

    // Stage 2: the gain envelope, in place from wanted reductions to gain
    // reductions (dB, 0 or below). With saturation on, also the saturation
    // glides: wetAmount gets each sample's smoothed amount and shaperGain,
    // holding the gains from shaperGains(), their follower's output.
    OSTRA_BLOCK_INLINE void gainReductionsChunk (T* wantedToReduction, T* wetAmount, T* shaperGain, int n) noexcept
    {
        if (! saturate)
        {
            gainEnvelope.processChunk (wantedToReduction, n);
            gainReduction = -gainEnvelope.state;
            for (int i = 0; i < n; ++i)
                wantedToReduction[i] = -wantedToReduction[i];
            noteReductions (wantedToReduction, n);
            return;
        }

        // The three recursions in one loop, on local copies, so that their
        // chains of dependent operations overlap.
        Envelope<T> envelope = gainEnvelope, follower = saturationGain;
        Smoother<T> amount = saturationAmount;
        const T range = saturationRange, drive = saturationDrive;
        for (int i = 0; i < n; ++i)
        {
            const T reduction = -envelope.process (wantedToReduction[i]);
            wantedToReduction[i] = reduction;
            wetAmount[i] = amount.process (std::max (range, reduction) / range * drive);
            shaperGain[i] = follower.process (shaperGain[i]);
        }
        gainEnvelope.state = envelope.state;
        saturationAmount.current = amount.current;
        saturationAmount.previous = amount.previous;
        saturationGain.state = follower.state;
        gainReduction = -gainEnvelope.state;
        noteReductions (wantedToReduction, n);
    }

    // Stage 3: saturation (when on) and the gain, then the owner's gain of
    // each sample (extraGain; null for none).
    OSTRA_BLOCK_INLINE void applyChunk (T* left, T* right, const T* reductionDb, const T* wetAmount, const T* shaperGain,
                                        const T* extraGain, int n) const noexcept
    {
        if (saturate)
            extraGain != nullptr ? applyChunk<true, true> (left, right, reductionDb, wetAmount, shaperGain, extraGain, n)
                                 : applyChunk<true, false> (left, right, reductionDb, wetAmount, shaperGain, extraGain, n);
        else
            extraGain != nullptr ? applyChunk<false, true> (left, right, reductionDb, wetAmount, shaperGain, extraGain, n)
                                 : applyChunk<false, false> (left, right, reductionDb, wetAmount, shaperGain, extraGain, n);
    }

    template <bool withSaturation, bool withExtraGain>
    OSTRA_BLOCK_INLINE static void applyChunk (T* left, T* right, const T* reductionDb, const T* wetAmount, const T* shaperGain,
                                               const T* extraGain, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            T l = left[i], r = right[i];
            if constexpr (withSaturation)
            {
                const T w = std::sqrt (wetAmount[i]);
                l = l * (T (1) - w) + shaperGain[i] * l * w;
                r = r * (T (1) - w) + shaperGain[i] * r * w;
            }
            const T gain = VectorMath::exp (reductionDb[i] * T (kLn10Over20));
            l *= gain;
            r *= gain;
            if constexpr (withExtraGain)
            {
                l *= extraGain[i];
                r *= extraGain[i];
            }
            left[i] = l;
            right[i] = r;
        }
    }

    // All stages; the owner's gain applied after them as in applyChunk.
    OSTRA_BLOCK_INLINE void processChunk (T* left, T* right, const T* detector, const T* extraGain, int n) noexcept
    {
        T reduction[kChunk], wet[kChunk], shaper[kChunk];
        if (rmsDetection)
        {
            meanSquaresChunk (detector, reduction, n);
            wantedReductionsChunk (reduction, reduction, n);
        }
        else
        {
            wantedReductionsChunk (detector, reduction, n);
        }
        if (saturate)
            shaperGains (left, right, shaper, n);
        gainReductionsChunk (reduction, wet, shaper, n);
        applyChunk (left, right, reduction, wet, shaper, extraGain, n);
    }

    // The RMS smoother's mean square of each sample's detector input.
    OSTRA_BLOCK_INLINE void meanSquaresChunk (const T* detector, T* meanSquare, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            meanSquare[i] = rmsSmoother.track (detector[i] * detector[i]);
    }

    // Blends tanh-shaped signal in by the (smoothed) saturation amount. The
    // shaper's gain tanh(a)/a is followed instantly upwards and over 1 ms
    // downwards; at silence the ratio is NaN and the follower holds.
    void applySaturation (T& left, T& right) noexcept
    {
        const T amount = std::max (saturationRange, gainReduction) / saturationRange * saturationDrive;
        const T level = rectifiedMean (left, right);
        const T wet = std::sqrt (saturationAmount.process (amount));

        T shaped = level;
        Saturator<T>::process (shaped);
        const T shaperGain = saturationGain.process (shaped / level);

        left = left * (T (1) - wet) + shaperGain * left * wet;
        right = right * (T (1) - wet) + shaperGain * right * wet;
    }
};

// Maps an enumeration value onto a table index, clamping out-of-range values
// to the nearest entry.
template <typename Enum, typename Value, std::size_t Count>
inline const Value& lookUp (const Value (&table)[Count], Enum value) noexcept
{
    return table[static_cast<std::size_t> (std::clamp (static_cast<int> (value), 0, static_cast<int> (Count) - 1))];
}

} // namespace Ostra::detail
