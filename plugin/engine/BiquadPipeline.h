#pragma once

#include "engine/StereoLanes.h"

/** Three Biquad pairs in series (first, second, third; the same coefficients on both channels
    of a pair) run as a pipeline in one register of eight lanes: lanes 0-1 hold the first
    filter's left and right, 2-3 the second's, 4-5 the third's (6-7 ride along unused). At
    step t the first filter takes sample t, the second the first's output for sample t - 1 and
    the third the second's for t - 2, so one set of operations advances all three, where the
    filters one after another would take three. Each lane does what Biquad::processSample does
    for its filter and channel, in the same order, so the outputs are the same to the bit.

    Over a block of n samples there are n + 2 steps: steps 0 and 1 fill the pipeline and steps
    n and n + 1 drain it, with only the filters that have a sample taking one (stepPart);
    steps 2 to n - 1 advance all three (step). */
class BiquadPipeline
{
public:
    using Lanes = float __attribute__ ((vector_size (32)));

    BiquadPipeline (const Biquad (&first)[2], const Biquad (&second)[2], const Biquad (&third)[2]) noexcept
    {
        const Biquad* pairs[] = { first, second, third };
        for (int k = 0; k < 3; ++k)
            for (int ch = 0; ch < 2; ++ch)
            {
                const Biquad& f = pairs[k][ch];
                const int lane = 2 * k + ch;
                b0[lane] = pairs[k][0].b0;
                b1[lane] = pairs[k][0].b1;
                b2[lane] = pairs[k][0].b2;
                a1[lane] = pairs[k][0].a1;
                a2[lane] = pairs[k][0].a2;
                s1[lane] = f.s1;
                s2[lane] = f.s2;
            }
    }

    /** Writes the states back; the coefficients are the pairs' own. */
    void storeStates (Biquad (&first)[2], Biquad (&second)[2], Biquad (&third)[2]) const noexcept
    {
        Biquad* pairs[] = { first, second, third };
        for (int k = 0; k < 3; ++k)
            for (int ch = 0; ch < 2; ++ch)
            {
                pairs[k][ch].s1 = s1[2 * k + ch];
                pairs[k][ch].s2 = s2[2 * k + ch];
            }
    }

    /** A step with all three filters taking a sample: input is sample t for the first; returns
        the third filter's output for sample t - 2 (in lanes 0-1). */
    LANES_INLINE StereoLanes step (StereoLanes input) noexcept
    {
        const Lanes x = shiftIn (input);
        y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return thirdOutput();
    }

    /** Step t of a block of n samples, with only the filters that have a sample in it taking
        one (filter k has sample t - k while 0 <= t - k < n); the others keep their states.
        input is read when t < n. Returns the third filter's output for sample t - 2 when
        there is one. */
    LANES_INLINE StereoLanes stepPart (StereoLanes input, int t, int n) noexcept
    {
        using Mask = int __attribute__ ((vector_size (32)));
        Mask taking {};
        for (int k = 0; k < 3; ++k)
            taking[2 * k] = taking[2 * k + 1] = (t - k >= 0 && t - k < n) ? -1 : 0;

        const Lanes x = shiftIn (input);
        const Lanes yNew = b0 * x + s1;
        const Lanes s1New = b1 * x - a1 * yNew + s2;
        const Lanes s2New = b2 * x - a2 * yNew;
        y = taking ? yNew : y;
        s1 = taking ? s1New : s1;
        s2 = taking ? s2New : s2;
        return thirdOutput();
    }

private:
    /** { input left, input right, the first's and second's outputs of the last step, ... } */
    LANES_INLINE Lanes shiftIn (StereoLanes input) const noexcept
    {
        const Lanes wide = __builtin_shufflevector (input, input, 0, 1, 2, 3, 2, 3, 2, 3);
        return __builtin_shufflevector (wide, y, 0, 1, 8, 9, 10, 11, 12, 13);
    }

    LANES_INLINE StereoLanes thirdOutput() const noexcept { return __builtin_shufflevector (y, y, 4, 5, 6, 7); }

    Lanes b0 {}, b1 {}, b2 {}, a1 {}, a2 {}, s1 {}, s2 {};
    Lanes y {}; // the last step's outputs
};
