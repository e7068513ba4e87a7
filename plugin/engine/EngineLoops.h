#pragma once

#include "engine/Biquad.h"
#include "engine/stages/StripEndAndMixLoops.h"

#include <Ostra/VectorMath.h>
#include <juce_dsp/juce_dsp.h>

/** The engine's loops over whole blocks, as one set per instruction set. Each set is compiled
    from the same source (EngineLoops.inc): the loop bodies are forced inline into entry
    points compiled for the set's instruction set, so an AVX2 set runs the same operations in
    the same order as the baseline set, three-operand and twice as wide where the compiler
    vectorises, and gives the same bits. An engine takes its set once, when it is prepared. */
struct EngineLoops
{
    using InstructionSet = Ostra::VectorMath::InstructionSet;

    /** The set for the instruction set; the baseline set where the build or the processor
        has no AVX2. */
    static const EngineLoops& forSet (InstructionSet) noexcept;

    InstructionSet set;

    /** Sanitising and the input gain in place; returns channel 0's sum of squares. */
    double (*inputStage) (juce::dsp::Gain<float>&, float* const* channels, int numChannels, int n) noexcept;

    /** Mud Cut on both channels, and Mud Cut then Heat, fused ([0]: H1H2 off, [1]: on). */
    void (*stereoPair) (PreciseBiquad (&pair)[2], const float* inL, const float* inR, float* l, float* r, int n) noexcept;
    void (*mudCutThenHeat[2]) (PreciseBiquad (&pair)[2], const float* inL, const float* inR, float* l, float* r, int n, float heat) noexcept;
    void (*heat) (float* x, int n, float heat, bool h1h2) noexcept;

    /** The strip's end, the Boom path and the mix in lanes; [width in the loop][form of the
        gains] (StripEndAndMixLoops::stereoMixWith). */
    using StereoMix = void (*) (BoomLadder&, StripEndAndMixLoops::MixLanes&, WidthLanes*, float* const* x, const float* const* stripIn,
                                const float* const* in, int length, const StripEndAndMixLoops::MixGains&) noexcept;
    StereoMix stereoMix[2][3];

    /** The width stage over a stereo block in place. */
    void (*width) (WidthLanes&, float* left, float* right, int n) noexcept;
};
