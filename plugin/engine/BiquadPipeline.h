#pragma once

#include "engine/Biquad.h"

/** Three PreciseBiquad pairs in series (first, second, third; the same coefficients on both
    channels of a pair) run as a pipeline: one section of four lanes holds the first filter's
    left and right (lanes 0-1) and the second's (2-3), one of two lanes the third's. At step t
    the first filter takes sample t, the second the first's output for sample t - 1 and the
    third the second's for t - 2, so one set of operations on the two registers advances all
    three, where the filters one after another would take three. Each lane is
    BiquadSection::processSample for its filter and channel, and a filter's output goes to the
    next in double precision, so the outputs are the same to the bit. Samples come in and go
    out as floats.

    Over a block of n samples there are n + 2 steps: steps 0 and 1 fill the pipeline and steps
    n and n + 1 drain it, with only the filters that have a sample taking one (stepPart);
    steps 2 to n - 1 advance all three (step). */
class BiquadPipeline
{
public:
    BiquadPipeline (const PreciseBiquad (&first)[2], const PreciseBiquad (&second)[2], const PreciseBiquad (&third)[2]) noexcept
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            for (int k = 0; k < 2; ++k)
            {
                const PreciseBiquad& pair = k == 0 ? first[0] : second[0];
                const PreciseBiquad& f = k == 0 ? first[ch] : second[ch];
                const int lane = 2 * k + ch;
                early.b0[lane] = pair.b0;
                early.b1[lane] = pair.b1;
                early.b2[lane] = pair.b2;
                early.a1[lane] = pair.a1;
                early.a2[lane] = pair.a2;
                early.s1[lane] = f.s1;
                early.s2[lane] = f.s2;
            }
        }
        late = stereoSection (third);
    }

    /** Writes the states back; the coefficients are the pairs' own. */
    void storeStates (PreciseBiquad (&first)[2], PreciseBiquad (&second)[2], PreciseBiquad (&third)[2]) const noexcept
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            first[ch].s1 = early.s1[ch];
            first[ch].s2 = early.s2[ch];
            second[ch].s1 = early.s1[2 + ch];
            second[ch].s2 = early.s2[2 + ch];
        }
        ::storeStates (late, third);
    }

    /** A step with all three filters taking a sample: input is sample t for the first; returns
        the third filter's output for sample t - 2 (in lanes 0-1). */
    LANES_INLINE StereoLanes step (StereoLanes input) noexcept
    {
        const PreciseQuadLanes x = shiftIn (input);
        const PreciseStereoLanes xLate = secondOutput();
        earlyOut = early.processSample (x);
        lateOut = late.processSample (xLate);
        return thirdOutput();
    }

    /** Step t of a block of n samples, with only the filters that have a sample in it taking
        one (filter k has sample t - k while 0 <= t - k < n); the others keep their states.
        input is read when t < n. Returns the third filter's output for sample t - 2 when
        there is one. */
    LANES_INLINE StereoLanes stepPart (StereoLanes input, int t, int n) noexcept
    {
        const auto taking = [t, n] (int k) noexcept { return (t - k >= 0 && t - k < n) ? -1LL : 0LL; };
        const PreciseQuadLanes x = shiftIn (input);
        const PreciseStereoLanes xLate = secondOutput();
        earlyOut = early.processSampleWhere (x, PreciseQuadMask { taking (0), taking (0), taking (1), taking (1) }, earlyOut);
        lateOut = late.processSampleWhere (xLate, PreciseStereoMask { taking (2), taking (2) }, lateOut);
        return thirdOutput();
    }

private:
    /** { input left, input right, the first's outputs of the last step } */
    LANES_INLINE PreciseQuadLanes shiftIn (StereoLanes input) const noexcept
    {
        const PreciseQuadLanes precise = __builtin_convertvector(input, PreciseQuadLanes);
        return __builtin_shufflevector (precise, earlyOut, 0, 1, 4, 5);
    }

    LANES_INLINE PreciseStereoLanes secondOutput() const noexcept { return __builtin_shufflevector (earlyOut, earlyOut, 2, 3); }

    LANES_INLINE StereoLanes thirdOutput() const noexcept
    {
        const PreciseQuadLanes wide = __builtin_shufflevector (lateOut, lateOut, 0, 1, 0, 1);
        return __builtin_convertvector(wide, StereoLanes);
    }

    BiquadSection<PreciseQuadLanes> early;  // the first and second filters
    BiquadSection<PreciseStereoLanes> late; // the third
    PreciseQuadLanes earlyOut {};           // the last step's outputs
    PreciseStereoLanes lateOut {};
};
