#pragma once

// Blocks used only by the VCA model: the audio-path high-pass, the crest
// factor detector and the automatic release mapping.
// Internal; not part of the public API.

#include "Blocks.h"

#include <cmath>
#include <cstdint>

#if defined(__SSE__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 1)
    #include <xmmintrin.h>
    #define OSTRA_HAS_MXCSR 1
#endif

namespace Ostra::detail
{

// Switches flush-to-zero and denormals-are-zero on for the calling thread and
// leaves them on. Writes the control register only when a bit is missing.
inline void enableFlushToZero() noexcept
{
#if defined(OSTRA_HAS_MXCSR)
    constexpr unsigned int ftzDaz = 0x8040u;
    const unsigned int csr = _mm_getcsr();
    if ((csr & ftzDaz) != ftzDaz)
        _mm_setcsr (csr | ftzDaz);
#elif defined(__aarch64__)
    constexpr std::uint64_t fz = std::uint64_t (1) << 24;
    std::uint64_t fpcr;
    asm volatile("mrs %0, fpcr"
                 : "=r"(fpcr));
    if ((fpcr & fz) == 0)
        asm volatile("msr fpcr, %0"
                     :
                     : "r"(fpcr | fz));
#endif
}

// Quality factor of a filter whose q is the reciprocal of a bandwidth in octaves.
template <typename T>
inline T bandwidthToQ (T q) noexcept
{
    return T (1) / (T (2) * std::sinh ((std::log (T (2)) / T (2)) / q));
}

template <typename T>
struct BiquadCoefficients
{
    T b0, b1, b2, a1, a2; // normalised by a0
};

// Cookbook second-order high-pass.
template <typename T>
inline BiquadCoefficients<T> designHighPass (T frequency, float sampleRate, T q) noexcept
{
    const T w0 = T (6.2831855f) * frequency / T (sampleRate);
    const T alpha = std::sin (w0) / (T (2) * bandwidthToQ (q));
    const T cosW0 = std::cos (w0);
    const T a0 = T (1) + alpha;
    return { (T (1) + cosW0) / T (2) / a0,
             -(T (1) + cosW0) / a0,
             (T (1) + cosW0) / T (2) / a0,
             T (-2) * cosW0 / a0,
             (T (1) - alpha) / a0 };
}

// Direct form I section.
template <typename T>
struct BiquadSection
{
    BiquadCoefficients<T> c { T (1), T (0), T (0), T (0), T (0) };
    T x1 = T (0), x2 = T (0), y1 = T (0), y2 = T (0);

    T process (T x) noexcept
    {
        const T y = c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
        y2 = y1;
        y1 = y;
        x2 = x1;
        x1 = x;
        return y;
    }

    void clear() noexcept { x1 = x2 = y1 = y2 = T (0); }
};

// Two sections (left, right) that always share one design.
template <typename T>
struct StereoBiquad
{
    BiquadSection<T> sections[2];
    float sampleRate = kDefaultSampleRate;
    T frequency = T (20);
    T q = T (0.5);

    StereoBiquad() noexcept { design(); }

    void design() noexcept
    {
        const auto coefficients = designHighPass (frequency, sampleRate, q);
        for (auto& section : sections)
            section.c = coefficients;
    }

    void init (float rate) noexcept
    {
        sampleRate = rate;
        for (auto& section : sections)
            section.clear();
        design();
    }

    void process (T& left, T& right) noexcept
    {
        enableFlushToZero();
        left = sections[0].process (left);
        right = sections[1].process (right);
    }
};

// Peak (instant rise, one-pole fall) and mean of the detector power over a
// 1/e time constant; their ratio is the crest factor.
template <typename T>
struct CrestDetector
{
    float sampleRate = kDefaultSampleRate;
    T timeMs = T (200);
    T coefficient = T (1);
    T peak = T (0);
    T mean = T (0);

    CrestDetector() noexcept { init (sampleRate); }

    void init (float rate) noexcept
    {
        sampleRate = rate;
        coefficient = (rate == 0.0f || timeMs == T (0))
                          ? T (1)
                          : T (1) - std::exp (T (kLogResidualE) / (timeMs * rate * T (kMilliseconds)));
        peak = T (0);
        mean = T (0);
    }

    void process (T power) noexcept
    {
        const T candidate = glide (peak, power, coefficient);
        peak = candidate > power ? candidate : power;
        mean = glide (mean, power, coefficient);
    }

    T crestDb() const noexcept
    {
        return mean == T (0) ? T (0) : T (20) * std::log10 (std::sqrt (peak / mean));
    }
};

// Release time (ms) the automatic release aims at for a crest factor in dB:
// maxMs at 0 dB, approaching minMs for large crest factors.
template <typename T>
inline T autoReleaseTargetMs (T crestDb, T minMs, T maxMs) noexcept
{
    return crestDb > T (0) ? minMs + (maxMs - minMs) / (crestDb + T (1)) : maxMs;
}

} // namespace Ostra::detail
