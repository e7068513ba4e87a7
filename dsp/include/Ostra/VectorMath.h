#pragma once

// Single-precision exp, log10, tanh and atan for loops over whole arrays.
//
// The float forms are polynomial approximations without branches or library
// calls (choices go through bit masks), so compilers turn loops over them
// into SIMD code. Each stays within 3 units in the last place of the library
// function over the ranges stated below. The double forms are the library
// functions themselves, so templated code gives the exact results there.

#include <cmath>
#include <cstdint>
#include <cstring>

// Loops over these functions can be compiled a second time for AVX2, which
// doubles their width, and chosen at run time (x86 with GCC or Clang). Both
// copies round every operation alike, and so give the same results, as long as
// no multiply and add are fused: the build compiles with -ffp-contract=off.
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
    #define OSTRA_AVX2_DISPATCH 1
#else
    #define OSTRA_AVX2_DISPATCH 0
#endif

namespace Ostra::VectorMath
{

// The instruction sets that code with a dispatched AVX2 copy can run on.
enum class InstructionSet
{
    baseline,
    avx2
};

#if OSTRA_AVX2_DISPATCH
inline bool processorHasAvx2() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2");
}
#endif

/** avx2 where this build dispatches and the processor has it, else baseline. */
inline InstructionSet bestInstructionSet() noexcept
{
#if OSTRA_AVX2_DISPATCH
    static const InstructionSet best = processorHasAvx2() ? InstructionSet::avx2 : InstructionSet::baseline;
    return best;
#else
    return InstructionSet::baseline;
#endif
}

inline std::int32_t bitsOf (float x) noexcept
{
    std::int32_t i;
    std::memcpy (&i, &x, sizeof i);
    return i;
}

inline float floatFromBits (std::int32_t i) noexcept
{
    float x;
    std::memcpy (&x, &i, sizeof x);
    return x;
}

// condition ? ifTrue : ifFalse, without a branch.
inline float select (bool condition, float ifTrue, float ifFalse) noexcept
{
    const std::int32_t mask = -static_cast<std::int32_t> (condition);
    return floatFromBits ((bitsOf (ifTrue) & mask) | (bitsOf (ifFalse) & ~mask));
}

inline double select (bool condition, double ifTrue, double ifFalse) noexcept
{
    return condition ? ifTrue : ifFalse;
}

// e^x for x in [-87.3, 88]; outside, the argument is clamped to that range. A NaN comes
// back as NaN (and is kept out of the float-to-int step, where it would be undefined).
inline float exp (float x) noexcept
{
    const float original = x;
    x = select (x != x, 0.0f, x);
    x = select (x < -87.33654f, -87.33654f, x);
    x = select (x > 88.0f, 88.0f, x);

    // x = n ln 2 + r, |r| <= ln 2 / 2, with ln 2 split in two parts.
    constexpr float roundingShift = 12582912.0f; // 1.5 * 2^23
    const float n = (x * 1.44269504088896341f + roundingShift) - roundingShift;
    float r = x - n * 0.693359375f;
    r = r - n * -2.12194440e-4f;

    const float r2 = r * r;
    float p = 1.9875691500e-4f;
    p = p * r + 1.3981999507e-3f;
    p = p * r + 8.3334519073e-3f;
    p = p * r + 4.1665795894e-2f;
    p = p * r + 1.6666665459e-1f;
    p = p * r + 5.0000001201e-1f;
    p = p * r2 + r + 1.0f;

    return select (original != original, original, p * floatFromBits ((static_cast<std::int32_t> (n) + 127) << 23));
}

inline double exp (double x) noexcept
{
    return std::exp (x);
}

// log10 of a positive normal number. Zero, negative and non-finite arguments
// give finite values of no meaning; callers select those lanes away.
inline float log10 (float x) noexcept
{
    const std::int32_t bits = bitsOf (x);
    std::int32_t exponent = ((bits >> 23) & 0xff) - 126;
    float m = floatFromBits ((bits & 0x007fffff) | 0x3f000000); // [0.5, 1)

    // Mantissa in [sqrt(1/2), sqrt(2)) around 1; then log(1 + m).
    const bool low = m < 0.707106781186547524f;
    exponent = low ? exponent - 1 : exponent;
    m = select (low, m + m - 1.0f, m - 1.0f);

    const float m2 = m * m;
    float p = 7.0376836292e-2f;
    p = p * m - 1.1514610310e-1f;
    p = p * m + 1.1676998740e-1f;
    p = p * m - 1.2420140846e-1f;
    p = p * m + 1.4249322787e-1f;
    p = p * m - 1.6668057665e-1f;
    p = p * m + 2.0000714765e-1f;
    p = p * m - 2.4999993993e-1f;
    p = p * m + 3.3333331174e-1f;
    float y = p * m * m2;
    y = y - 0.5f * m2;

    // log10(e) and log10(2), each split in a short and a long part.
    const float e = static_cast<float> (exponent);
    float z = y * 7.00731903251827651129e-4f;
    z = z + m * 7.00731903251827651129e-4f;
    z = z + e * 2.48745663981195213739e-4f;
    z = z + y * 4.3359375e-1f;
    z = z + m * 4.3359375e-1f;
    z = z + e * 3.0078125e-1f;
    return z;
}

inline double log10 (double x) noexcept
{
    return std::log10 (x);
}

// tanh for any finite x.
inline float tanh (float x) noexcept
{
    const float a = std::abs (x);

    // Small arguments: odd polynomial.
    const float x2 = x * x;
    float p = -5.70498872745e-3f;
    p = p * x2 + 2.06390887954e-2f;
    p = p * x2 - 5.37397155531e-2f;
    p = p * x2 + 1.33314422036e-1f;
    p = p * x2 - 3.33332819422e-1f;
    const float small = x + x * x2 * p;

    // Otherwise 1 - 2 / (e^2a + 1); beyond a = 10 that is 1 in float.
    const float clamped = select (a > 10.0f, 10.0f, a);
    const float large = 1.0f - 2.0f / (exp (clamped + clamped) + 1.0f);
    const float signedLarge = floatFromBits (bitsOf (large) | (bitsOf (x) & std::int32_t (0x80000000)));

    return select (a < 0.625f, small, signedLarge);
}

inline double tanh (double x) noexcept
{
    return std::tanh (x);
}

// atan for any finite x.
inline float atan (float x) noexcept
{
    const float a = std::abs (x);

    // Reduce to |t| <= tan(pi/8) around 0, pi/4 or pi/2.
    const bool aboveMiddle = a > 0.4142135623730950f;
    const bool aboveTop = a > 2.414213562373095f;
    // One division for all three cases: a / 1 is a exactly, so picking the numerator and
    // the denominator first gives each case's quotient, rounded once, as before.
    const float numerator = select (aboveTop, -1.0f, select (aboveMiddle, a - 1.0f, a));
    const float denominator = select (aboveTop, a, select (aboveMiddle, a + 1.0f, 1.0f));
    const float t = numerator / denominator;
    const float offset = select (aboveTop, 1.5707963267948966f, select (aboveMiddle, 0.7853981633974483f, 0.0f));

    const float t2 = t * t;
    float p = 8.05374449538e-2f;
    p = p * t2 - 1.38776856032e-1f;
    p = p * t2 + 1.99777106478e-1f;
    p = p * t2 - 3.33329491539e-1f;
    const float y = (p * t2 * t + t) + offset;

    return floatFromBits (bitsOf (y) | (bitsOf (x) & std::int32_t (0x80000000)));
}

inline double atan (double x) noexcept
{
    return std::atan (x);
}

} // namespace Ostra::VectorMath
