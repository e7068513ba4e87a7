/*
 * Measures K-weighted energy: a high-pass and a shelf, combined into one fourth-order filter, in
 * blocks of a tenth of a second. Each call to add first runs the feed-forward half of the filter
 * over the block in doubles. It then runs the recursive half eight outputs at a time, using gain
 * tables made once in the constructor. Each channel's last four inputs and outputs are kept
 * between calls, along with the unfinished segment (`partial`, `filled`). Each completed segment
 * appends the channels' summed squared output to `sums`.
 */
#include "KWeighting.h"

#include "Dispatch.h"

#include <algorithm>
#include <cmath>

namespace
{
using Four = double __attribute__ ((vector_size (32)));

/** The b part into `ch.w`, from the block in doubles after the last four samples before it. */
[[gnu::always_inline]] inline void feedForward (const KWeightedEnergy::Coefficients& k, KWeightedEnergy::Channel& ch, const float* x, int n)
{
    // The four inputs kept from before sit at in[0..3] and the block starts at in[4], so in[i + 4]
    // is x[i] and in[i] is the input four steps earlier. `ch.x` must hold n + 4 values, which add
    // ensures.
    double* in = ch.x.data();
    std::copy (x, x + n, in + 4);
    double* w = ch.w.data();
    const double* b = k.b;
    for (int i = 0; i < n; ++i)
        w[i] = b[0] * in[i + 4] + b[1] * in[i + 3] + b[2] * in[i + 2] + b[3] * in[i + 1] + b[4] * in[i];
    // Moves the newest four inputs to the front for the next block. With n = 2 these are two old
    // inputs and two new ones.
    std::copy (in + n, in + n + 4, in);
}

/** The a part over w[from, from + n) of each channel: its outputs' summed squares. Eight
    outputs at a time from the four before them, so the only wait between groups is one
    multiply and three adds; the channels side by side. */
template <size_t numChannels>
[[gnu::always_inline]] inline double recursion (const KWeightedEnergy::Coefficients& k, KWeightedEnergy::Channel* ch, int from, int n)
{
    using Index = long long __attribute__ ((vector_size (4 * sizeof (long long))));
    // Lane i of p[half][m] is the gain from the output m steps before the group to output 4 * half
    // + i of the group. q does the same for each of the eight w inputs. One vector multiply
    // therefore advances four outputs at once.
    Four p[2][4], q[2][8];
    for (int half = 0; half < 2; ++half)
        for (int i = 0; i < 4; ++i)
        {
            for (int m = 0; m < 4; ++m)
                p[half][m][i] = k.stateGain[4 * half + i][m];
            for (int j = 0; j < 8; ++j)
                q[half][j][i] = k.inputGain[4 * half + i][j];
        }

    Four squares[numChannels] {}, last[numChannels]; // last: the latest four outputs, the newest in lane 3
    const double* w[numChannels];
    for (size_t c = 0; c < numChannels; ++c)
    {
        // y[0] is the newest output, so reversing puts it in lane 3.
        last[c] = Four { ch[c].y[3], ch[c].y[2], ch[c].y[1], ch[c].y[0] };
        w[c] = ch[c].w.data() + from;
    }

    int i = 0;
    for (; i + 8 <= n; i += 8)
        for (size_t c = 0; c < numChannels; ++c)
        {
            const double* in = w[c] + i;
            // s0 repeats the newest earlier output in every lane, and s3 the oldest.
            const Four s0 = __builtin_shuffle (last[c], Index { 3, 3, 3, 3 }), s1 = __builtin_shuffle (last[c], Index { 2, 2, 2, 2 }),
                       s2 = __builtin_shuffle (last[c], Index { 1, 1, 1, 1 }), s3 = __builtin_shuffle (last[c], Index { 0, 0, 0, 0 });
            // Outputs 0 to 3 cannot depend on inputs 4 to 7, whose gains are zero, so those terms
            // are left out.
            const Four early = (q[0][0] * in[0] + q[0][1] * in[1]) + (q[0][2] * in[2] + q[0][3] * in[3]);
            const Four late = ((q[1][0] * in[0] + q[1][1] * in[1]) + (q[1][2] * in[2] + q[1][3] * in[3]))
                              + ((q[1][4] * in[4] + q[1][5] * in[5]) + (q[1][6] * in[6] + q[1][7] * in[7]));
            const Four first = early + ((p[0][0] * s0 + p[0][1] * s1) + (p[0][2] * s2 + p[0][3] * s3));
            const Four second = late + ((p[1][0] * s0 + p[1][1] * s1) + (p[1][2] * s2 + p[1][3] * s3));
            squares[c] += first * first + second * second;
            // Outputs 4 to 7, the newest in lane 3, become the starting state for the next group.
            last[c] = second;
        }

    double total = 0.0;
    for (size_t c = 0; c < numChannels; ++c)
    {
        double y[4] = { last[c][3], last[c][2], last[c][1], last[c][0] };
        // Fewer than eight outputs remain, and these go through the plain recursion one at a time.
        for (int j = i; j < n; ++j)
        {
            const double out = w[c][j] - k.a[4] * y[3] - k.a[3] * y[2] - k.a[2] * y[1] - k.a[1] * y[0];
            y[3] = y[2], y[2] = y[1], y[1] = y[0], y[0] = out;
            total += out * out;
        }
        total += (squares[c][0] + squares[c][1]) + (squares[c][2] + squares[c][3]);
        // Saves the last four outputs, newest first, for the next call.
        std::copy (y, y + 4, ch[c].y);
    }
    return total;
}

// Grouping all three loops lets one dispatch choose the matching set.
struct Loops
{
    void (*feedForward) (const KWeightedEnergy::Coefficients&, KWeightedEnergy::Channel&, const float*, int);
    double (*mono) (const KWeightedEnergy::Coefficients&, KWeightedEnergy::Channel*, int, int);
    double (*stereo) (const KWeightedEnergy::Coefficients&, KWeightedEnergy::Channel*, int, int);
};

const Loops baseline { [] (auto& k, auto& ch, auto x, int n) { feedForward (k, ch, x, n); },
                       [] (auto& k, auto ch, int from, int n) { return recursion<1> (k, ch, from, n); },
                       [] (auto& k, auto ch, int from, int n) { return recursion<2> (k, ch, from, n); } };

#if OSTRA_AVX2_DISPATCH
__attribute__ ((target ("avx2"))) void feedForwardAvx2 (const KWeightedEnergy::Coefficients& k, KWeightedEnergy::Channel& ch, const float* x, int n)
{
    feedForward (k, ch, x, n);
}
__attribute__ ((target ("avx2"))) double monoAvx2 (const KWeightedEnergy::Coefficients& k, KWeightedEnergy::Channel* ch, int from, int n)
{
    return recursion<1> (k, ch, from, n);
}
__attribute__ ((target ("avx2"))) double stereoAvx2 (const KWeightedEnergy::Coefficients& k, KWeightedEnergy::Channel* ch, int from, int n)
{
    return recursion<2> (k, ch, from, n);
}
const Loops avx2 { feedForwardAvx2, monoAvx2, stereoAvx2 };

const Loops* const avx2Copy = &avx2;
#else
const Loops* const avx2Copy = nullptr;
#endif
} // namespace

// There is at least one channel. A segment is a tenth of a second, at least one frame: 4800 frames
// at 48 kHz.
KWeightedEnergy::KWeightedEnergy (int numChannels, double sampleRate)
    : state ((size_t) std::max (1, numChannels)),
      segmentFrames (std::max (1, (int) std::lround (sampleRate / 10.0)))
{
    const double pi = 3.14159265358979323846;

    // The shelf (+4 dB above about 1.7 kHz) and the high-pass (about 38 Hz), from their
    // analogue prototypes at this rate by the bilinear transform.
    const double shelfGain = std::pow (10.0, 3.999843853973347 / 20.0);
    const double shelfBand = std::pow (shelfGain, 0.4996667741545416);
    const double shelfQ = 0.7071752369554196;
    const double k1 = std::tan (pi * 1681.974450955533 / sampleRate);
    const double d1 = 1.0 + k1 / shelfQ + k1 * k1;
    const double sb[3] = { (shelfGain + shelfBand * k1 / shelfQ + k1 * k1) / d1, 2.0 * (k1 * k1 - shelfGain) / d1,
                           (shelfGain - shelfBand * k1 / shelfQ + k1 * k1) / d1 };
    const double sa[3] = { 1.0, 2.0 * (k1 * k1 - 1.0) / d1, (1.0 - k1 / shelfQ + k1 * k1) / d1 };

    const double passQ = 0.5003270373238773;
    const double k2 = std::tan (pi * 38.13547087602444 / sampleRate);
    const double d2 = 1.0 + k2 / passQ + k2 * k2;
    const double pb[3] = { 1.0, -2.0, 1.0 };
    const double pa[3] = { 1.0, 2.0 * (k2 * k2 - 1.0) / d2, (1.0 - k2 / passQ + k2 * k2) / d2 };

    // The two in one: the products of their polynomials.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
        {
            // Multiplying the two three-term polynomials gives five terms, and each product lands
            // at power i + j.
            k.b[i + j] += sb[i] * pb[j];
            k.a[i + j] += sa[i] * pa[j];
        }

    // Eight steps of the recursion from each earlier output alone, and from each input alone.
    const auto run = [this] (double (&y)[12], const double (&w)[8], int column, double (&gain)[8][8]) {
        for (int i = 0; i < 8; ++i)
        {
            y[4 + i] = w[i] - k.a[1] * y[3 + i] - k.a[2] * y[2 + i] - k.a[3] * y[1 + i] - k.a[4] * y[i];
            gain[i][column] = y[4 + i];
        }
    };
    for (int m = 0; m < 4; ++m)
    {
        double y[12] {}, none[8] {};
        // y[3] is the output just before the first step, so y[3 - m] is the one m steps earlier.
        y[3 - m] = 1.0; // y[n - 1 - m]
        run (y, none, m, k.stateGain);
    }
    for (int j = 0; j < 8; ++j)
    {
        double y[12] {}, w[8] {};
        w[j] = 1.0;
        run (y, w, j, k.inputGain);
    }
}

void KWeightedEnergy::add (const float* const* channels, int numSamples)
{
    // Chosen once per call and used for every channel and segment.
    const auto& use = fastest (baseline, avx2Copy);
    const auto numChannels = state.size();
    for (size_t c = 0; c < numChannels; ++c)
    {
        // resize keeps existing elements, so the four saved inputs at the front survive a change
        // in block size.
        state[c].x.resize ((size_t) numSamples + 4);
        state[c].w.resize ((size_t) numSamples);
        use.feedForward (k, state[c], channels[c], numSamples);
    }

    for (int done = 0; done < numSamples;)
    {
        // A run never crosses a segment boundary. With 4800-frame segments, 4000 frames already
        // filled and a 1024-sample block, the run is 800 frames and closes the segment. The
        // remaining 224 frames start the next one.
        const int run = std::min (numSamples - done, segmentFrames - filled);

        // Stereo runs both channels together in one pass. Any other count runs one channel at a
        // time, and the channel energies are added unweighted.
        if (numChannels == 2)
            partial += use.stereo (k, state.data(), done, run);
        else
            for (auto& ch : state)
                partial += use.mono (k, &ch, done, run);

        done += run;
        filled += run;
        if (filled == segmentFrames)
        {
            // Only whole segments reach `sums`. An unfinished one stays in `partial` until a later
            // call fills it.
            sums.push_back (partial);
            partial = 0.0;
            filled = 0;
        }
    }
}
