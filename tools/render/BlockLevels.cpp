/*
 * Measures the peak and the sum of squares of a span of a multichannel buffer. One inline loop is
 * compiled twice, once plain and once for AVX2, and `fastest` picks the AVX2 copy when both the
 * build and the processor allow it. addLevels runs that loop once per channel. It raises the
 * caller's running peak and adds to the caller's running sum, so repeated calls gather levels over
 * successive blocks.
 */
#include "BlockLevels.h"

#include "Dispatch.h"

#include <cstdint>
#include <cstring>

namespace
{
using Four = double __attribute__ ((vector_size (4 * sizeof (double))));

/** The peak from the bits of the magnitudes (for floats that are not NaN they order as the
    numbers do, and integers vectorise without a fast-math licence); the squares in four
    double lanes. */
[[gnu::always_inline]] inline void levels (const float* x, int n, float& peak, double& sumSquares)
{
    uint32_t top = 0;
    for (int i = 0; i < n; ++i)
    {
        uint32_t bits;
        std::memcpy (&bits, x + i, sizeof (bits));
        // Clearing the sign bit leaves the magnitude, so -0.5f and 0.5f give the same bits.
        bits &= 0x7fffffffu;
        top = bits > top ? bits : top;
    }
    float magnitude;
    std::memcpy (&magnitude, &top, sizeof (magnitude));
    peak = std::max (peak, magnitude);

    Four lanes {};
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const Four v { x[i], x[i + 1], x[i + 2], x[i + 3] };
        lanes += v * v;
    }
    double sum = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
    // The last zero to three samples, after the final whole group of four.
    for (; i < n; ++i)
        sum += (double) x[i] * x[i];
    sumSquares = sum;
}

using Levels = void (*) (const float*, int, float&, double&);

const Levels baseline = [] (const float* x, int n, float& peak, double& sumSquares) { levels (x, n, peak, sumSquares); };

#if OSTRA_AVX2_DISPATCH
__attribute__ ((target ("avx2"))) void levelsAvx2 (const float* x, int n, float& peak, double& sumSquares)
{
    levels (x, n, peak, sumSquares);
}
const Levels avx2 = levelsAvx2;
const Levels* const avx2Copy = &avx2;
#else
const Levels* const avx2Copy = nullptr;
#endif
} // namespace

void addLevels (const juce::AudioBuffer<float>& buffer, int start, int numSamples, float& peak, double& sumSquares)
{
    // Looked up on every call, so the choice follows the processor the program runs on.
    const auto measure = fastest (baseline, avx2Copy);

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        double sum = 0.0;
        measure (buffer.getReadPointer (ch, start), numSamples, peak, sum);
        // Dividing by the channel count averages the channels' energies: per-channel sums of 4 and
        // 2 add 3.
        sumSquares += sum / buffer.getNumChannels();
    }
}
