#pragma once

// The vector types the engine's loops run in, and the few operations on them that are not
// plain arithmetic. Every loop that keeps channels or filters side by side in one register
// uses these, so that a lane type is declared once.
//
// The rules every lane loop keeps: lane-wise +, - and * are the same IEEE operations as on
// single values, so each lane gives exactly what the scalar code gives for its channel;
// multiply-adds are never fused (the engine is compiled with -ffp-contract=off), so that
// holds on processors with FMA too; the AVX2 copy of a loop is the same source compiled for
// AVX2, so it gives the same bits as the baseline copy.

#if defined(__SSE__)
    #include <xmmintrin.h>
#endif

/** Left and right in lanes 0 and 1 of one register (lanes 2 and 3 ride along or hold a
    second pair). GCC and Clang lower it to SSE on x86-64 and to plain floats where there is
    no vector unit. */
using StereoLanes = float __attribute__ ((vector_size (16)));

/** Lane masks for StereoLanes: -1 (all bits set) where true, 0 where false. */
using StereoMask = int __attribute__ ((vector_size (16)));

/** Left and right in double precision, in the two lanes of one register. */
using PreciseStereoLanes = double __attribute__ ((vector_size (16)));

/** Four double lanes: two filters' left and right side by side. */
using PreciseQuadLanes = double __attribute__ ((vector_size (32)));

/** Lane masks for the double lane types. */
using PreciseStereoMask = long long __attribute__ ((vector_size (16)));
using PreciseQuadMask = long long __attribute__ ((vector_size (32)));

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

inline StereoLanes broadcast (float value) noexcept { return StereoLanes { value, value, value, value }; }

inline PreciseStereoLanes preciseLanes (float left, float right) noexcept
{
    return PreciseStereoLanes { static_cast<double> (left), static_cast<double> (right) };
}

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

/** |v| lane by lane, as std::abs gives it: the sign bit cleared. */
LANES_INLINE StereoLanes laneAbs (StereoLanes v) noexcept
{
    return reinterpret_cast<StereoLanes> (reinterpret_cast<StereoMask> (v) & 0x7fffffff);
}
