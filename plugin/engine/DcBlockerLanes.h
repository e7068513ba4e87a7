#pragma once

#include "engine/Lanes.h"

/** The output's DC blocker (stages/OutputDcBlocker.h) for one sample of both channels, in the
    two lanes of one double register, so that a loop over the output (the width stage's) runs
    it beside its own work: y = g (x - x[-1]) + p y[-1] per lane, the operations of the scalar
    step in the same order. */
struct DcBlockerLanes
{
    PreciseStereoLanes gain {}, pole {};
    PreciseStereoLanes input {}, output {}; // x[-1] and y[-1]

    /** Lanes 0 and 1 of x through the blocker, in lanes 0 and 1 of the result (and again in
        2 and 3). */
    LANES_INLINE StereoLanes step (StereoLanes x) noexcept
    {
        const PreciseStereoLanes in { static_cast<double> (x[0]), static_cast<double> (x[1]) };
        output = gain * (in - input) + pole * output;
        input = in;
        const auto left = static_cast<float> (output[0]), right = static_cast<float> (output[1]);
        return StereoLanes { left, right, left, right };
    }
};
