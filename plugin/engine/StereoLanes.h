#pragma once

#include "engine/Biquad.h"

#if defined(__SSE__)
    #include <xmmintrin.h>
#endif

/** Left and right in lanes 0 and 1 of one vector register (lanes 2 and 3 ride along unused),
    so that both channels' filters run in one chain of instructions instead of two. Lane-wise
    +, - and * are the same IEEE operations as on single floats, so every lane gives exactly
    what the scalar code gives for that channel. GCC and Clang lower this to SSE on x86-64
    and to plain floats where there is no vector unit. */
using StereoLanes = float __attribute__ ((vector_size (16)));

/** For the pieces of lane loops that have a baseline and an AVX2 copy: forced inline, so that
    each copy compiles them for its own instruction set. */
#define LANES_INLINE __attribute__ ((always_inline)) inline

/** The same for a lambda, written after its parameter list. A name rather than the attribute
    itself, so that clang-format still sees the lambda for what it is. */
#define LANES_INLINE_LAMBDA __attribute__ ((always_inline))

/** The lanes of v in the order A, B, C, D: GCC's and clang's vector shuffles under one name. */
template <int A, int B, int C, int D, typename Vector>
LANES_INLINE Vector shuffleLanes (Vector v) noexcept
{
#if defined(__clang__)
    return __builtin_shufflevector (v, v, A, B, C, D);
#else
    using Order = int __attribute__ ((vector_size (16)));
    return __builtin_shuffle (v, Order { A, B, C, D });
#endif
}

inline StereoLanes stereoLanes (float left, float right) noexcept { return StereoLanes { left, right, 0.0f, 0.0f }; }

/** stereoLanes (pair[0], pair[1]) in one 8-byte read. */
LANES_INLINE StereoLanes loadPair (const float* pair) noexcept
{
#if defined(__SSE__)
    return _mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (pair));
#else
    return stereoLanes (pair[0], pair[1]);
#endif
}

/** { low[0], low[1], high[0], high[1] } in two 8-byte reads. */
LANES_INLINE StereoLanes loadPairs (const float* low, const float* high) noexcept
{
#if defined(__SSE__)
    return _mm_loadh_pi (loadPair (low), reinterpret_cast<const __m64*> (high));
#else
    return StereoLanes { low[0], low[1], high[0], high[1] };
#endif
}

/** Lane by lane, a > b ? a : b and a < b ? a : b (b where a is NaN), in one instruction each
    where there is SSE. */
LANES_INLINE StereoLanes laneMax (StereoLanes a, StereoLanes b) noexcept
{
#if defined(__SSE__)
    return __builtin_ia32_maxps (a, b);
#else
    return a > b ? a : b;
#endif
}

LANES_INLINE StereoLanes laneMin (StereoLanes a, StereoLanes b) noexcept
{
#if defined(__SSE__)
    return __builtin_ia32_minps (a, b);
#else
    return a < b ? a : b;
#endif
}
inline StereoLanes broadcast (float value) noexcept { return StereoLanes { value, value, value, value }; }

/** Left and right in the two lanes of one register, in double precision: the lanes of the
    strip's PreciseBiquad filters. */
using PreciseStereoLanes = double __attribute__ ((vector_size (16)));

inline PreciseStereoLanes preciseLanes (float left, float right) noexcept
{
    return PreciseStereoLanes { static_cast<double> (left), static_cast<double> (right) };
}

/** The same PreciseBiquad (same coefficients) on both channels; processSample is
    PreciseBiquad's, lane by lane. */
struct StereoBiquad
{
    PreciseStereoLanes b0, b1, b2, a1, a2, s1, s2;

    explicit StereoBiquad (const PreciseBiquad (&pair)[2]) noexcept
        : b0 (both (pair[0].b0)), b1 (both (pair[0].b1)), b2 (both (pair[0].b2)), a1 (both (pair[0].a1)), a2 (both (pair[0].a2)),
          s1 (PreciseStereoLanes { pair[0].s1, pair[1].s1 }), s2 (PreciseStereoLanes { pair[0].s2, pair[1].s2 })
    {
    }

    /** Writes the states back; the coefficients are the pair's own. */
    void storeStates (PreciseBiquad (&pair)[2]) const noexcept
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            pair[ch].s1 = s1[ch];
            pair[ch].s2 = s2[ch];
        }
    }

    LANES_INLINE PreciseStereoLanes processSample (PreciseStereoLanes x) noexcept
    {
        const PreciseStereoLanes y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }

private:
    static PreciseStereoLanes both (double value) noexcept { return PreciseStereoLanes { value, value }; }
};
