#pragma once

#include <array>

/** One channel of a first- or second-order IIR section in transposed direct form II, with
    the arithmetic of juce::dsp::IIR::Filter<float>::processSample in the same order, so it
    gives the same results. Its coefficients come from JUCE's ArrayCoefficients designs and
    are normalised the way IIR::Coefficients normalises them; nothing here allocates. */
struct Biquad
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;

    /** { b0, b1, b2, a0, a1, a2 } */
    void setCoefficients (const std::array<float, 6>& c) noexcept
    {
        const float a0Inverse = c[3] != 0.0f ? 1.0f / c[3] : 0.0f;
        b0 = c[0] * a0Inverse;
        b1 = c[1] * a0Inverse;
        b2 = c[2] * a0Inverse;
        a1 = c[4] * a0Inverse;
        a2 = c[5] * a0Inverse;
    }

    /** { b0, b1, a0, a1 }: a first-order section. */
    void setCoefficients (const std::array<float, 4>& c) noexcept
    {
        const float a0Inverse = c[2] != 0.0f ? 1.0f / c[2] : 0.0f;
        b0 = c[0] * a0Inverse;
        b1 = c[1] * a0Inverse;
        b2 = 0.0f;
        a1 = c[3] * a0Inverse;
        a2 = 0.0f;
    }

    void reset (float value = 0.0f) noexcept { s1 = s2 = value; }

    float processSample (float x) noexcept
    {
        const float y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }

    /** The first-order step; for sections set from four coefficients. */
    float processFirstOrder (float x) noexcept
    {
        const float y = b0 * x + s1;
        s1 = b1 * x - a1 * y;
        return y;
    }
};
