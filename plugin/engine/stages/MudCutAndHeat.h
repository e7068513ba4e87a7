#pragma once

#include "engine/Biquad.h"
#include "engine/DesignKey.h"
#include "engine/EngineStage.h"
#include "engine/StateImage.h"

struct EngineLoops;

/** The wet path's first stage, at the oversampled rate: the Mud Cut high-pass (12 dB/octave
    Butterworth, 20 to 80 Hz), then the Heat saturation when Heat is above 1. */
class MudCutAndHeat
{
public:
    /** Designs the high-pass for the corner at the strip's rate, without allocating; a corner
        that has not moved costs nothing. */
    void design (float corner, double stripRate) noexcept;
    // As a stage of the engine (engine/EngineStage.h): each job clears the high-pass.
    void reset() noexcept;
    void startAfresh (const StageSetup&) noexcept { reset(); }
    void recover (const StageSetup&) noexcept { reset(); }

    /** From in into out over one or two channels. */
    void process (const float* const* in, float* const* out, int channels, int n, float heat, bool h1h2, const EngineLoops& loops) noexcept;

    /** The same while Heat moves from one curve to another: each sample is the mix of the two
        curves' outputs, `share` (0 to 1) of the new one's. */
    void processMixingCurves (const float* const* in, float* const* out, int channels, int n, float fromHeat, bool fromH1h2, float heat, bool h1h2,
                              float share, const EngineLoops& loops) noexcept;

    /** The high-pass of each channel (the same design on both). */
    PreciseBiquad (&filters() noexcept)[2] { return mudCut; }
    const PreciseBiquad (&filters() const noexcept)[2] { return mudCut; }

    void addStateTo (StateImage& image) const noexcept { image.add (mudCut); }

    /** See BiquadSection::flushTinyStates. */
    void flushTinyStates() noexcept
    {
        for (auto& f : mudCut)
            f.flushTinyStates();
    }

private:
    PreciseBiquad mudCut[2];
    DesignKey designed;
};
