#pragma once

// The fused loop of the strip's end, the Boom path and the mix, compiled once per instruction
// set (EngineLoops.inc). Its plain form is StripEndAndMix::runPlain: the same arithmetic, one
// channel after the other.
#include "engine/BiquadPipeline.h"
#include "engine/BoomLadder.h"
#include "engine/WidthLanes.h"

#include <type_traits>

namespace StripEndAndMixLoops
{
/** A gain that holds its value over the loop. */
struct SteadyGain
{
    float value;
    LANES_INLINE float operator() (int) const noexcept { return value; }
};

/** A gain of 1: x * 1 is x, so the multiply goes. */
struct UnityGain
{
    LANES_INLINE float operator() (int) const noexcept { return 1.0f; }
};

/** A gain that ramps, one value per sample. */
struct RampGain
{
    const float* values;
    LANES_INLINE float operator() (int i) const noexcept { return values[i]; }
};

/** In place of the dry gain when the mix is all wet (wet gain 1, dry gain 0): the dry term,
    d * 0, is then left out, which changes nothing but the sign of a zero output. */
struct NoDryPath
{
};

/** The loop's states, both channels in two lanes. */
struct MixLanes
{
    BiquadPipeline strip; // Thump peak, Thump dip, Airz shelf
    StereoLanes envelope, attack, release;
    StereoLanes level {}, coefficient {};
};

/** The gains of the mix over one run of the loop: values while they hold, or per-sample
    arrays while any of them ramps. */
struct MixGains
{
    float boom = 1.0f, wet = 1.0f, output = 1.0f, dry = 0.0f;
    const float *boomRamp = nullptr, *wetRamp = nullptr, *outputRamp = nullptr, *dryRamp = nullptr;
};

/** The end of the strip, the Boom path, the mix and the peak followers for both channels in
    two lanes, and the width stage after the mix when given. The strip's end runs two samples
    behind the ladder (the pipeline's depth), so the ladder's outputs wait for it. */
template <bool Width, typename Boom, typename Wet, typename Output, typename Dry>
LANES_INLINE void stereoMix (BoomLadder& ladder, MixLanes& lanes, WidthLanes* widthLanes, float* const* x, const float* const* stripIn,
                             const float* const* in, int length, Boom boom, Wet wet, Output output, Dry dry) noexcept
{
    // Locals (the gains too, taken by value), which the stores to x cannot alias, so they
    // stay in registers.
    BiquadPipeline strip = lanes.strip;
    WidthLanes width = Width ? *widthLanes : WidthLanes {};
    StereoLanes envelope = lanes.envelope, level = lanes.level, coefficient = lanes.coefficient;
    const StereoLanes attack = lanes.attack, release = lanes.release;

    // The mix of sample j from the end of its strip and its Boom path.
    const auto mixSample = [&] (int j, StereoLanes stripOut, StereoLanes boomPath) LANES_INLINE_LAMBDA {
        StereoLanes mix = ((stripOut + boomPath * boom (j)) * wet (j)) * output (j);
        if constexpr (! std::is_same_v<Dry, NoDryPath>)
            mix = mix + stereoLanes (in[0][j], in[1][j]) * dry (j);

        const StereoLanes out = Width ? width.process (shuffleLanes<0, 1, 0, 1> (mix)) : mix;
        x[0][j] = out[0];
        x[1][j] = out[1];

        // PeakLevelFollower::process
        level = laneAbs (mix);
        coefficient = level > envelope ? attack : release;
        envelope = (level - envelope) * coefficient + envelope;
    };

    // boomPaths[1] is the ladder's output for sample i - 2. The last two samples' strips and
    // mixes follow the ladder's loop.
    StereoLanes boomPaths[2] {};
    ladder.processStereoLanes (in, length, [&] (int i, StereoLanes boomPath) LANES_INLINE_LAMBDA {
        const StereoLanes input = stereoLanes (stripIn[0][i], stripIn[1][i]);
        if (i >= 2)
            mixSample (i - 2, strip.step (input), boomPaths[1]);
        else
            strip.stepPart (input, i, length);
        boomPaths[1] = boomPaths[0];
        boomPaths[0] = boomPath;
    });

    for (int t = length; t < length + 2 && length > 0; ++t)
    {
        const StereoLanes stripOut = strip.stepPart (StereoLanes {}, t, length);
        if (t >= 2)
            mixSample (t - 2, stripOut, boomPaths[1]);
        boomPaths[1] = boomPaths[0];
    }

    if constexpr (Width)
        *widthLanes = width;
    lanes.strip = strip;
    lanes.envelope = envelope;
    lanes.level = level;
    lanes.coefficient = coefficient;
}

/** stereoMix for one of the three forms the gains take: 0, all steady with the mix all wet;
    1, all steady; 2, ramps. */
template <bool Width, int Gains>
LANES_INLINE void stereoMixWith (BoomLadder& ladder, MixLanes& lanes, WidthLanes* width, float* const* x, const float* const* stripIn,
                                 const float* const* in, int length, const MixGains& g) noexcept
{
    if constexpr (Gains == 0)
        stereoMix<Width> (ladder, lanes, width, x, stripIn, in, length, SteadyGain { g.boom }, UnityGain {}, SteadyGain { g.output }, NoDryPath {});
    else if constexpr (Gains == 1)
        stereoMix<Width> (ladder, lanes, width, x, stripIn, in, length, SteadyGain { g.boom }, SteadyGain { g.wet }, SteadyGain { g.output },
                          SteadyGain { g.dry });
    else
        stereoMix<Width> (ladder, lanes, width, x, stripIn, in, length, RampGain { g.boomRamp }, RampGain { g.wetRamp }, RampGain { g.outputRamp },
                          RampGain { g.dryRamp });
}
} // namespace StripEndAndMixLoops
