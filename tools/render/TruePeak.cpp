#include "TruePeak.h"

#include "Dispatch.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
constexpr int chunk = TruePeakMeter::chunk, half = chunk / 2;
using Half = float __attribute__ ((vector_size (half * sizeof (float))));

[[gnu::always_inline]] inline Half load (const float* x)
{
    Half v;
    std::memcpy (&v, x, sizeof (v));
    return v;
}

/** The largest magnitude in each chunk of x (n a multiple of the chunk), from the bits of the
    magnitudes: for floats that are not NaN they order as the numbers do, and integers vectorise
    without a fast-math licence. */
[[gnu::always_inline]] inline void chunkMaxima (const float* x, int n, float* maxima)
{
    for (int c = 0; c < n / chunk; ++c)
    {
        uint32_t top = 0;
        for (int k = 0; k < chunk; ++k)
        {
            uint32_t bits;
            std::memcpy (&bits, x + c * chunk + k, sizeof (bits));
            bits &= 0x7fffffffu;
            top = bits > top ? bits : top;
        }
        std::memcpy (maxima + c, &top, sizeof (top));
    }
}

/** Interpolates the chunks of `window` that could hold a higher peak than `highest`; returns
    the new highest. Output i of a phase covers window[i] to window[i + taps - 1]; each span of
    input is loaded once for all `interpolated` phases. */
template <int interpolated>
[[gnu::always_inline]] inline float interpolatePhases (const TruePeakMeter::Filter& f, const float* window, const float* reach, int outputs, float highest)
{
    const int taps = f.taps;
    const float* h = f.coefficients.data();
    const Half lane { 0, 1, 2, 3, 4, 5, 6, 7 };
    for (int c = 0; c * chunk < outputs; ++c)
    {
        // the chunk's outputs cover this chunk of the window and the next (or two, at 24 taps)
        const float covered = taps <= chunk + 1 ? std::max (reach[c], reach[c + 1]) : std::max ({ reach[c], reach[c + 1], reach[c + 2] });
        if (covered * f.bound <= highest)
            continue;

        const float* in = window + c * chunk;
        Half low[(size_t) interpolated] {}, high[(size_t) interpolated] {};
        for (int k = 0; k < taps; ++k)
        {
            const float* from = in + (taps - 1 - k); // the newest sample meets the first tap
            const Half early = load (from), late = load (from + half);
            for (int p = 0; p < interpolated; ++p)
            {
                low[p] += h[p * taps + k] * early;
                high[p] += h[p * taps + k] * late;
            }
        }

        // outputs past the block are not counted
        const auto valid = (float) (outputs - c * chunk);
        Half top {};
        for (int p = 0; p < interpolated; ++p)
        {
            const Half a = lane < valid ? (low[p] < 0 ? -low[p] : low[p]) : Half {};
            const Half b = lane + half < valid ? (high[p] < 0 ? -high[p] : high[p]) : Half {};
            top = a > top ? a : top;
            top = b > top ? b : top;
        }
        for (int i = 0; i < half; ++i)
            highest = std::max (highest, top[i]);
    }
    return highest;
}

[[gnu::always_inline]] inline float interpolate (const TruePeakMeter::Filter& f, const float* window, const float* reach, int outputs, float highest)
{
    return f.phases == 4 ? interpolatePhases<3> (f, window, reach, outputs, highest) : interpolatePhases<1> (f, window, reach, outputs, highest);
}

struct Loops
{
    void (*chunkMaxima) (const float*, int, float*);
    float (*interpolate) (const TruePeakMeter::Filter&, const float*, const float*, int, float);
};

const Loops baseline { [] (auto x, int n, auto m) { chunkMaxima (x, n, m); },
                       [] (auto& f, auto w, auto r, int n, float h) { return interpolate (f, w, r, n, h); } };

#if OSTRA_AVX2_DISPATCH
__attribute__ ((target ("avx2"))) void chunkMaximaAvx2 (const float* x, int n, float* maxima)
{
    chunkMaxima (x, n, maxima);
}
__attribute__ ((target ("avx2"))) float interpolateAvx2 (const TruePeakMeter::Filter& f, const float* window, const float* reach, int outputs, float highest)
{
    return interpolate (f, window, reach, outputs, highest);
}
const Loops avx2 { chunkMaximaAvx2, interpolateAvx2 };

const Loops* const avx2Copy = &avx2;
#else
const Loops* const avx2Copy = nullptr;
#endif
} // namespace

TruePeakMeter::TruePeakMeter (int numChannels, double sampleRate)
    : history ((size_t) std::max (1, numChannels))
{
    filter.phases = sampleRate < 96000.0 ? 4 : sampleRate < 192000.0 ? 2
                                                                     : 1;
    filter.taps = filter.phases == 4 ? 12 : filter.phases == 2 ? 24
                                                               : 1;
    for (auto& h : history)
        h.assign ((size_t) filter.taps - 1, 0.0f);

    // A sinc cut off at the input's Nyquist frequency under a Hann window, phases * taps + 1
    // long: both ends fall to zero and the centre is the one non-zero tap of the phase that
    // lands on the input samples, so that phase is the input itself.
    const int length = filter.phases * filter.taps + 1;
    const double pi = 3.14159265358979323846;
    for (int phase = 1; phase < filter.phases; ++phase)
    {
        float sum = 0.0f;
        for (int k = 0; k < filter.taps; ++k)
        {
            const int j = phase + filter.phases * k;
            const double m = (j - (length - 1) / 2.0) / filter.phases;
            const double hann = 0.5 * (1.0 - std::cos (2.0 * pi * j / (length - 1)));
            const auto h = (float) (std::sin (pi * m) / (pi * m) * hann);
            filter.coefficients.push_back (h);
            sum += std::abs (h);
        }
        filter.bound = std::max (filter.bound, sum);
    }
}

void TruePeakMeter::add (const float* const* channels, int numSamples)
{
    if (numSamples <= 0)
        return;

    const auto& use = fastest (baseline, avx2Copy);
    const int kept = filter.taps - 1;
    // The window: the kept samples, the block, then zeros to whole chunks and two chunks more
    // (outputs past the block are not counted).
    const int chunks = (kept + numSamples + chunk - 1) / chunk + 2;
    window.resize ((size_t) (chunks * chunk));
    reach.resize ((size_t) chunks);

    for (auto* x = channels; x != channels + history.size(); ++x)
    {
        auto& h = history[(size_t) (x - channels)];
        std::copy (h.begin(), h.end(), window.begin());
        std::copy (*x, *x + numSamples, window.begin() + kept);
        std::fill (window.begin() + kept + numSamples, window.end(), 0.0f);

        use.chunkMaxima (window.data(), chunks * chunk, reach.data());
        highest = std::max (highest, *std::max_element (reach.begin(), reach.end())); // the sample peak

        if (filter.phases > 1)
            highest = use.interpolate (filter, window.data(), reach.data(), numSamples, highest);

        std::copy_n (window.begin() + numSamples, kept, h.begin());
    }
}
