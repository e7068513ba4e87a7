#pragma once

#include "engine/Lanes.h"

#include <array>
#include <cmath>

/** One channel of a first- or second-order IIR section in transposed direct form II, with
    the arithmetic of juce::dsp::IIR::Filter<Sample>::processSample in the same order, so it
    gives the same results. Its coefficients come from JUCE's ArrayCoefficients designs and
    are normalised the way IIR::Coefficients normalises them; nothing here allocates. */
template <typename Sample>
struct BiquadSection
{
    // A pass-through section; Sample {} + 1 broadcasts the 1 for a lane type too.
    Sample b0 = Sample {} + 1, b1 {}, b2 {}, a1 {}, a2 {};
    Sample s1 {}, s2 {};

    /** { b0, b1, b2, a0, a1, a2 } */
    void setCoefficients (const std::array<Sample, 6>& c) noexcept
    {
        const Sample a0Inverse = c[3] != 0 ? 1 / c[3] : 0;
        b0 = c[0] * a0Inverse;
        b1 = c[1] * a0Inverse;
        b2 = c[2] * a0Inverse;
        a1 = c[4] * a0Inverse;
        a2 = c[5] * a0Inverse;
    }

    /** { b0, b1, a0, a1 }: a first-order section. */
    void setCoefficients (const std::array<Sample, 4>& c) noexcept
    {
        const Sample a0Inverse = c[2] != 0 ? 1 / c[2] : 0;
        b0 = c[0] * a0Inverse;
        b1 = c[1] * a0Inverse;
        b2 = 0;
        a1 = c[3] * a0Inverse;
        a2 = 0;
    }

    void reset (Sample value = 0) noexcept { s1 = s2 = value; }

    /** Sets states smaller than 2^-100 (-600 dB) to +0. Decaying on silence, double-precision
        states would otherwise take seconds to reach the bottom of their range, crawl there
        once flushing denormals starts eating their terms, and flip the sign of their zeros
        from sample to sample; so the engine calls this after every block, which brings the
        filters to rest within a second of silence. Values this small never reach a float
        output. */
    void flushTinyStates() noexcept
    {
        constexpr Sample tiny = Sample (1) / Sample (1LL << 50) / Sample (1LL << 50);
        if (std::abs (s1) < tiny)
            s1 = 0;
        if (std::abs (s2) < tiny)
            s2 = 0;
    }

    LANES_INLINE Sample processSample (Sample x) noexcept
    {
        const Sample y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }

    /** processSample in the lanes where `taking` is set (for a lane type); the other lanes
        keep their states and give `previous`. */
    template <typename Mask>
    LANES_INLINE Sample processSampleWhere (Sample x, Mask taking, Sample previous) noexcept
    {
        const Sample y = b0 * x + s1;
        const Sample s1New = b1 * x - a1 * y + s2;
        const Sample s2New = b2 * x - a2 * y;
        s1 = taking ? s1New : s1;
        s2 = taking ? s2New : s2;
        return taking ? y : previous;
    }

    /** The first-order step; for sections set from four coefficients. */
    LANES_INLINE Sample processFirstOrder (Sample x) noexcept
    {
        const Sample y = b0 * x + s1;
        s1 = b1 * x - a1 * y;
        return y;
    }
};

/** For sections whose corner stays far from 0 Hz relative to the rate (the width stage's
    split follows the host rate). */
using Biquad = BiquadSection<float>;

/** For the channel strip's filters, which run at up to 192 kHz x 8 with corners as low as
    20 Hz. There the poles sit within 3e-4 of z = 1: single-precision coefficients can no
    longer place them, and rounding in the states is amplified by about 1 / (1 + a1 + a2),
    some 10^7, into DC and low-frequency noise. Coefficients and states in double keep the
    designed response and bury that noise below -180 dBFS; the samples around them stay
    float. */
using PreciseBiquad = BiquadSection<double>;

/** The same PreciseBiquad (same coefficients) on both channels, in two lanes. */
using StereoBiquad = BiquadSection<PreciseStereoLanes>;

/** The pair's coefficients (the left filter's) and both channels' states in lanes. */
inline StereoBiquad stereoSection (const PreciseBiquad (&pair)[2]) noexcept
{
    const auto both = [] (double value) noexcept { return PreciseStereoLanes { value, value }; };
    StereoBiquad lanes;
    lanes.b0 = both (pair[0].b0);
    lanes.b1 = both (pair[0].b1);
    lanes.b2 = both (pair[0].b2);
    lanes.a1 = both (pair[0].a1);
    lanes.a2 = both (pair[0].a2);
    lanes.s1 = PreciseStereoLanes { pair[0].s1, pair[1].s1 };
    lanes.s2 = PreciseStereoLanes { pair[0].s2, pair[1].s2 };
    return lanes;
}

/** Writes the lanes' states back to the pair; the coefficients are the pair's own. */
inline void storeStates (const StereoBiquad& lanes, PreciseBiquad (&pair)[2]) noexcept
{
    for (int ch = 0; ch < 2; ++ch)
    {
        pair[ch].s1 = lanes.s1[ch];
        pair[ch].s2 = lanes.s2[ch];
    }
}
