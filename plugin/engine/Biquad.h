#pragma once

#include <array>

/** One channel of a first- or second-order IIR section in transposed direct form II, with
    the arithmetic of juce::dsp::IIR::Filter<Sample>::processSample in the same order, so it
    gives the same results. Its coefficients come from JUCE's ArrayCoefficients designs and
    are normalised the way IIR::Coefficients normalises them; nothing here allocates. */
template <typename Sample>
struct BiquadSection
{
    Sample b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    Sample s1 = 0, s2 = 0;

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

    Sample processSample (Sample x) noexcept
    {
        const Sample y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }

    /** The first-order step; for sections set from four coefficients. */
    Sample processFirstOrder (Sample x) noexcept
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
