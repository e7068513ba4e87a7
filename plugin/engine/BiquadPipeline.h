#pragma once

#include "engine/StereoLanes.h"

/** Three PreciseBiquad pairs in series (first, second, third; the same coefficients on both
    channels of a pair) run as a pipeline: one register of four lanes holds the first filter's
    left and right (lanes 0-1) and the second's (2-3), one of two lanes the third's. At step t
    the first filter takes sample t, the second the first's output for sample t - 1 and the
    third the second's for t - 2, so one set of operations on the two registers advances all
    three, where the filters one after another would take three. Each lane does what
    PreciseBiquad::processSample does for its filter and channel, in the same order, and a
    filter's output goes to the next in double precision, so the outputs are the same to the
    bit. Samples come in and go out as floats.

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
            late.b0[ch] = third[0].b0;
            late.b1[ch] = third[0].b1;
            late.b2[ch] = third[0].b2;
            late.a1[ch] = third[0].a1;
            late.a2[ch] = third[0].a2;
            late.s1[ch] = third[ch].s1;
            late.s2[ch] = third[ch].s2;
        }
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
            third[ch].s1 = late.s1[ch];
            third[ch].s2 = late.s2[ch];
        }
    }

    /** A step with all three filters taking a sample: input is sample t for the first; returns
        the third filter's output for sample t - 2 (in lanes 0-1). */
    LANES_INLINE StereoLanes step (StereoLanes input) noexcept
    {
        const Quad x = shiftIn (input);
        const PreciseStereoLanes xLate = secondOutput();
        early.process (x);
        late.process (xLate);
        return thirdOutput();
    }

    /** Step t of a block of n samples, with only the filters that have a sample in it taking
        one (filter k has sample t - k while 0 <= t - k < n); the others keep their states.
        input is read when t < n. Returns the third filter's output for sample t - 2 when
        there is one. */
    LANES_INLINE StereoLanes stepPart (StereoLanes input, int t, int n) noexcept
    {
        const auto taking = [t, n] (int k) noexcept { return (t - k >= 0 && t - k < n) ? -1LL : 0LL; };
        const Quad x = shiftIn (input);
        const PreciseStereoLanes xLate = secondOutput();
        early.processMasked (x, QuadMask { taking (0), taking (0), taking (1), taking (1) });
        late.processMasked (xLate, PairMask { taking (2), taking (2) });
        return thirdOutput();
    }

private:
    using Quad = double __attribute__ ((vector_size (32)));
    using QuadMask = long long __attribute__ ((vector_size (32)));
    using PairMask = long long __attribute__ ((vector_size (16)));

    /** PreciseBiquad's arithmetic in the lanes of one register. */
    template <typename Lanes>
    struct Sections
    {
        Lanes b0 {}, b1 {}, b2 {}, a1 {}, a2 {}, s1 {}, s2 {};
        Lanes y {}; // the last step's outputs

        LANES_INLINE void process (Lanes x) noexcept
        {
            y = b0 * x + s1;
            s1 = b1 * x - a1 * y + s2;
            s2 = b2 * x - a2 * y;
        }

        template <typename Mask>
        LANES_INLINE void processMasked (Lanes x, Mask taking) noexcept
        {
            const Lanes yNew = b0 * x + s1;
            const Lanes s1New = b1 * x - a1 * yNew + s2;
            const Lanes s2New = b2 * x - a2 * yNew;
            y = taking ? yNew : y;
            s1 = taking ? s1New : s1;
            s2 = taking ? s2New : s2;
        }
    };

    /** { input left, input right, the first's outputs of the last step } */
    LANES_INLINE Quad shiftIn (StereoLanes input) const noexcept
    {
        const Quad precise = __builtin_convertvector(input, Quad);
        return __builtin_shufflevector (precise, early.y, 0, 1, 4, 5);
    }

    LANES_INLINE PreciseStereoLanes secondOutput() const noexcept { return __builtin_shufflevector (early.y, early.y, 2, 3); }

    LANES_INLINE StereoLanes thirdOutput() const noexcept
    {
        const Quad wide = __builtin_shufflevector (late.y, late.y, 0, 1, 0, 1);
        return __builtin_convertvector(wide, StereoLanes);
    }

    Sections<Quad> early;              // the first and second filters
    Sections<PreciseStereoLanes> late; // the third
};
