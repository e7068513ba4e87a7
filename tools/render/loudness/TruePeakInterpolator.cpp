#include "TruePeakInterpolator.h"

#include "Dispatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
using Interpolator = TruePeakInterpolator;
constexpr int taps = Interpolator::taps, chunk = Interpolator::chunk, half = chunk / 2, fine = Interpolator::fine;
constexpr int quarter = fine / Interpolator::steps;
// Position i's sample is w[i + reach], in chunk c + centred of the window for positions in chunk c;
// its taps' steps span chunks c to c + spanned.
constexpr int centred = Interpolator::reach / chunk, spanned = (chunk + taps - 2) / chunk;
static_assert (Interpolator::reach % chunk == 0, "the positions' samples fill whole chunks");
using Half = float __attribute__ ((vector_size (half * sizeof (float))));

// A crest between two points a quarter step apart is at most this much above the higher of
// them (a sine at Nyquist: 1 / cos (pi / 8) is 0.69 dB); points under the floor times this
// cannot hide a crest above it.
constexpr float refineBelow = 0.9f;
// The same for points half a step apart: 1 / cos (pi / 4) is 3 dB.
constexpr float quarterBelow = 0.7f;

[[gnu::always_inline]] inline Half load (const float* x)
{
    Half v;
    std::memcpy (&v, x, sizeof (v));
    return v;
}

[[gnu::always_inline]] inline Half magnitude (Half v)
{
    return v < 0 ? -v : v;
}

/** Zeroth-order modified Bessel function of the first kind, for the Kaiser window. */
double besselI0 (double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 50 && term > 1.0e-12 * sum; ++k)
    {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

/** The largest of the lanes (a loop both GCC and clang turn into a horizontal maximum). */
[[gnu::always_inline]] inline float widest (Half v)
{
    float w = v[0];
    for (int i = 1; i < half; ++i)
        w = v[i] > w ? v[i] : w;
    return w;
}

/** Per chunk of the window: the largest magnitude, and the largest step to the next sample. */
[[gnu::always_inline]] inline void chunkMaxima (const float* x, int chunks, float* largest, float* step)
{
    for (int c = 0; c < chunks; ++c)
    {
        const float* at = x + c * chunk;
        const Half a0 = load (at), a1 = load (at + half), n0 = load (at + 1), n1 = load (at + half + 1);
        const Half m = magnitude (a0) > magnitude (a1) ? magnitude (a0) : magnitude (a1);
        const Half d0 = magnitude (n0 - a0), d1 = magnitude (n1 - a1);
        const Half d = d0 > d1 ? d0 : d1;
        largest[c] = widest (m);
        step[c] = widest (d);
    }
}

/** The refinement of one chunk whose grid comes near the floor: `grid` holds the magnitudes of
    its positions' four points, a point before and a point after. */
[[gnu::always_inline]] inline float refineChunk (const Interpolator& f, const float* samples, int first, int valid,
                                                 const float* grid, float floor, bool rising, float* peaks)
{
    float found = 0.0f;
    for (int q = 1; q <= valid * 4; ++q)
    {
        const float a = grid[q - 1], b = grid[q], c = grid[q + 1];
        if (b <= refineBelow * floor || b < a || b < c)
            continue;

        // The crest of the parabola through the three, to the nearest fine point.
        const float curve = a - 2.0f * b + c;
        const float offset = curve < 0.0f ? std::clamp (0.5f * (a - c) / curve, -0.5f, 0.5f) : 0.0f;
        int position = first + (q - 1) / 4, sub = ((q - 1) % 4) * quarter + (int) std::lround (offset * quarter);
        if (sub < 0)
            sub += fine, --position;
        else if (sub >= fine)
            sub -= fine, ++position;
        // At most half a point from the grid: from the stretch before the chunk's first (whose
        // taps the window holds) to its last. A crest before the block is stored at its first
        // position: a limiter holds its gain around it anyway.
        const float v = std::abs (f.valueAt (samples, position, sub));
        if (peaks != nullptr)
        {
            auto& stored = peaks[std::max (position, 0)];
            stored = std::max (stored, v);
        }
        found = std::max (found, v);
        if (rising)
            floor = std::max (floor, v);
    }
    return found;
}

/** Phases `from` to `to` of the 16 positions whose taps start at x. */
[[gnu::always_inline]] inline void accumulate (const float* h, const float* x, int from, int to, Half* low, Half* high)
{
    for (int k = 0; k < taps; ++k)
    {
        const Half early = load (x + k), late = load (x + k + half);
        for (int p = from; p < to; ++p)
        {
            low[p] += h[p * taps + k] * early;
            high[p] += h[p * taps + k] * late;
        }
    }
}

[[gnu::always_inline]] inline float scanLoop (const Interpolator& f, const Interpolator::Window& window, int n, float floor,
                                              bool rising, float* peaks)
{
    const float* w = window.samples.data();
    const float* h = f.phaseRows();
    const float slope = f.differenceGain();
    const Half lane { 0, 1, 2, 3, 4, 5, 6, 7 };
    float found = floor;

    if (rising) // the samples themselves first: a higher floor passes over more
        for (int c = 0; c * chunk < n; ++c)
            found = std::max (found, window.magnitude[(size_t) (c + centred)]);

    for (int c = 0; c * chunk < n; ++c)
    {
        const int first = c * chunk, valid = std::min (chunk, n - first);
        const float limit = rising ? found : floor;
        const float steepest = *std::max_element (window.step.begin() + c, window.step.begin() + c + spanned + 1);
        if (window.magnitude[(size_t) (c + centred)] + slope * steepest <= limit)
        {
            if (peaks != nullptr)
                std::fill_n (peaks + first, valid, 0.0f);
            continue;
        }

        // The half-step points first; the quarter points only where the half grid comes near
        // the floor (a crest between points half a step apart is at most 3 dB above them).
        Half low[3] {}, high[3] {};
        accumulate (h, w + first + 1, 1, 2, low, high);

        const float* centre = w + first + Interpolator::reach;
        const Half s0 = load (centre), s1 = load (centre + half);
        Half top0 {}, top1 {};
        float top = 0.0f;
        const auto highest = [&] (int from, int to) {
            top0 = magnitude (s0), top1 = magnitude (s1);
            for (int p = from; p < to; ++p)
            {
                top0 = magnitude (low[p]) > top0 ? magnitude (low[p]) : top0;
                top1 = magnitude (high[p]) > top1 ? magnitude (high[p]) : top1;
            }
            top0 = lane < (float) valid ? top0 : Half {};
            top1 = lane + half < (float) valid ? top1 : Half {};
            top = 0.0f;
            for (int i = 0; i < half; ++i)
                top = std::max ({ top, top0[i], top1[i] });
        };
        highest (1, 2);
        if (top > quarterBelow * limit)
        {
            accumulate (h, w + first + 1, 0, 1, low, high);
            accumulate (h, w + first + 1, 2, 3, low, high);
            highest (0, 3);
        }
        if (peaks != nullptr)
            for (int i = 0; i < valid; ++i)
                peaks[first + i] = i < half ? top0[i] : top1[i - half];

        if (top > refineBelow * limit) // (so the quarter points are there)
        {
            // the chunk's grid of points, with the one before it and the one after
            float grid[4 * chunk + 2];
            grid[0] = std::abs (f.valueAt (w, first - 1, 3 * quarter));
            for (int i = 0; i < chunk; ++i)
            {
                grid[1 + 4 * i] = std::abs (i < half ? s0[i] : s1[i - half]);
                for (int p = 0; p < 3; ++p)
                    grid[2 + 4 * i + p] = std::abs (i < half ? low[p][i] : high[p][i - half]);
            }
            grid[4 * chunk + 1] = std::abs (centre[chunk]);
            // A meter needs only the chunk's highest crest; a limiter every crest above its floor.
            top = std::max (top, refineChunk (f, w, first, valid, grid, rising ? std::max (limit, top) : limit, rising, peaks));
        }
        found = std::max (found, top);
    }
    return found;
}

struct Loops
{
    void (*chunkMaxima) (const float*, int, float*, float*);
    float (*scan) (const Interpolator&, const Interpolator::Window&, int, float, bool, float*);
};

const Loops baseline { [] (auto x, int c, auto m, auto s) { chunkMaxima (x, c, m, s); },
                       [] (auto& f, auto& w, int n, float floor, bool rising, auto peaks) { return scanLoop (f, w, n, floor, rising, peaks); } };

#if OSTRA_AVX2_DISPATCH
__attribute__ ((target ("avx2"))) void chunkMaximaAvx2 (const float* x, int chunks, float* magnitude, float* step)
{
    chunkMaxima (x, chunks, magnitude, step);
}
__attribute__ ((target ("avx2"))) float scanAvx2 (const Interpolator& f, const Interpolator::Window& w, int n, float floor, bool rising, float* peaks)
{
    return scanLoop (f, w, n, floor, rising, peaks);
}
const Loops avx2 { chunkMaximaAvx2, scanAvx2 };
const Loops* const avx2Copy = &avx2;
#else
const Loops* const avx2Copy = nullptr;
#endif
} // namespace

const TruePeakInterpolator& TruePeakInterpolator::get()
{
    static const TruePeakInterpolator coefficients (1.0);
    return coefficients;
}

TruePeakInterpolator::TruePeakInterpolator (double cutoff)
{
    // Row s: tap k stands at k - (reach - 1) - s / fine steps from the point, a sinc under a
    // Kaiser window that falls to zero `reach` steps out. Each row is scaled to sum to one, so
    // a steady level passes unchanged and the difference bound below holds.
    const double beta = 6.0, pi = 3.14159265358979323846, edge = besselI0 (beta);
    table.resize ((size_t) (fine * taps));
    for (int s = 0; s < fine; ++s)
    {
        double sum = 0.0;
        std::vector<double> row ((size_t) taps);
        for (int k = 0; k < taps; ++k)
        {
            const double m = k - (reach - 1) - (double) s / fine, c = cutoff * m;
            const double x = m / reach;
            const double window = std::abs (x) < 1.0 ? besselI0 (beta * std::sqrt (1.0 - x * x)) / edge : 0.0;
            row[(size_t) k] = (c == 0.0 ? 1.0 : std::sin (pi * c) / (pi * c)) * window;
            sum += row[(size_t) k];
        }

        // The bound: y = x[reach - 1] + sum over m of d[m] times the row's partial sums, where
        // d[m] = x[m + 1] - x[m].
        double bound = 0.0, below = 0.0;
        for (int k = 0; k < taps; ++k)
            table[(size_t) (s * taps + k)] = (float) (row[(size_t) k] / sum);
        for (int m = 0; m < taps - 1; ++m)
        {
            below += row[(size_t) m] / sum;
            bound += std::abs (m < reach - 1 ? below : 1.0 - below);
        }
        slope = std::max (slope, (float) bound * 1.001f); // room for the float rounding of the sums
    }

    for (int p = 1; p < steps; ++p)
        phases.insert (phases.end(), table.begin() + p * quarter * taps, table.begin() + (p * quarter + 1) * taps);
}

float TruePeakInterpolator::valueAt (const float* samples, int position, int sub) const
{
    // eight lanes at a time, then the lanes added up
    const float* x = samples + position + 1;
    const float* h = table.data() + sub * taps;
    Half sum {};
    for (int k = 0; k < taps; k += half)
        sum += load (h + k) * load (x + k);
    float total = 0.0f;
    for (int i = 0; i < half; ++i)
        total += sum[i];
    return total;
}

float TruePeakInterpolator::scan (const Window& window, int n, float floor, bool rising, float* peaks) const
{
    if (n <= 0)
        return floor;
    return fastest (baseline, avx2Copy).scan (*this, window, n, floor, rising, peaks);
}

void TruePeakInterpolator::Window::layOut (const float* block, int n)
{
    // whole chunks of positions, and past them the chunks their taps and bounds read
    const int chunks = (n + chunk - 1) / chunk + spanned + 1;
    samples.resize ((size_t) (chunks * chunk + chunk));
    std::copy (kept.begin(), kept.end(), samples.begin());
    if (block != nullptr)
        std::copy (block, block + n, samples.begin() + history);
    else
        std::fill_n (samples.begin() + history, n, 0.0f);
    std::fill (samples.begin() + history + n, samples.end(), 0.0f);

    magnitude.resize ((size_t) chunks);
    step.resize ((size_t) chunks);
    fastest (baseline, avx2Copy).chunkMaxima (samples.data(), chunks, magnitude.data(), step.data());
}

void TruePeakInterpolator::Window::fill (const float* block, int n)
{
    layOut (block, n);
    std::copy_n (samples.begin() + n, history, kept.begin());
}

void TruePeakInterpolator::Window::tail (int n)
{
    layOut (nullptr, n);
}
