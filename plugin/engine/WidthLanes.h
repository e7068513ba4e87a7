#pragma once

#include "engine/Biquad.h"
#include "engine/DcBlockerLanes.h"

/** The width stage for one sample at a time, in four lanes { low left, low right, high left,
    high right }: a complementary first-order split of each channel, then the side signal of
    each band scaled. process() does the same arithmetic as:
        lowLeft = lowPass[0].processFirstOrder (left), and so on for the other three, except
        that the new state s1 = b1 x - a1 y, with y = b0 x + s1, is taken as
        (b1 - a1 b0) x - a1 s1 (equal but for rounding), so that one sample's state waits on
        the last one's for a multiply and a subtraction only;
        per band, mid = l + r, side = (l - r) * sideGain, l = (mid + side) * 0.5,
        r = (mid - side) * 0.5, with the low band's and the high band's side gains;
        left = lowLeft + highLeft; right = lowRight + highRight.
    The right lane of a band takes its side as -(left - right), and (mid + -side) is exactly
    (mid - side), so the lanes agree with each other bit for bit. Then the output's DC blocker
    (`dc`, which the engine hands over) takes left and right: its chain of dependent operations
    from one sample to the next runs beside the split's. */
struct WidthLanes
{
    StereoLanes b0 {}, b1 {}, a1 {}, sideGain {}, fromInput {};
    StereoLanes s1 {};    // the filters' states
    StereoLanes probe {}; // stays 0 unless an output sample is NaN or infinite
    DcBlockerLanes dc {};

    WidthLanes() = default;

    WidthLanes (const Biquad (&lowPass)[2], const Biquad (&highPass)[2], float lowSide, float highSide) noexcept
        : b0 { lowPass[0].b0, lowPass[1].b0, highPass[0].b0, highPass[1].b0 },
          b1 { lowPass[0].b1, lowPass[1].b1, highPass[0].b1, highPass[1].b1 },
          a1 { lowPass[0].a1, lowPass[1].a1, highPass[0].a1, highPass[1].a1 },
          sideGain { lowSide, lowSide, highSide, highSide },
          fromInput (b1 - a1 * b0),
          s1 { lowPass[0].s1, lowPass[1].s1, highPass[0].s1, highPass[1].s1 }
    {
    }

    void storeStates (Biquad (&lowPass)[2], Biquad (&highPass)[2]) const noexcept
    {
        Biquad* filters[] = { &lowPass[0], &lowPass[1], &highPass[0], &highPass[1] };
        for (int k = 0; k < 4; ++k)
            filters[k]->s1 = s1[k];
    }

    bool finite() const noexcept { return probe[0] == 0.0f && probe[1] == 0.0f; }

    /** One sample, given as { left, right, left, right }; returns { left, right, ... }. */
    LANES_INLINE StereoLanes process (StereoLanes x) noexcept
    {
        const StereoLanes y = b0 * x + s1; // Biquad::processFirstOrder
        s1 = fromInput * x - a1 * s1;

        const StereoLanes swapped = shuffleLanes<1, 0, 3, 2> (y);
        const StereoLanes mid = y + swapped;
        const StereoLanes side = (y - swapped) * sideGain;
        const StereoLanes bands = (mid + side) * 0.5f;
        const StereoLanes sum = bands + shuffleLanes<2, 3, 0, 1> (bands);
        probe += sum * 0.0f;
        return dc.step (sum);
    }
};
