/*
 * Runs the Mud Cut high-pass in double precision and then, when Heat is above 1, the Heat curve,
 * from in to out. design rebuilds both channels' coefficients only when the rate or corner
 * changes. process chooses the fused stereo loop, the plain stereo pair, or a scalar mono path.
 * processMixingCurves runs the filter alone, then blends two curves per sample.
 */
#include "engine/stages/MudCutAndHeat.h"
#include "engine/EngineLoops.h"
#include "engine/HeatCurve.h"

#include <juce_dsp/juce_dsp.h>

void MudCutAndHeat::design (float corner, double stripRate) noexcept
{
    // changeTo is false for an unchanged key, which skips the design.
    if (! designed.changeTo ({ stripRate, corner, 0.0f }))
        return;

    const auto highPass = juce::dsp::IIR::ArrayCoefficients<double>::makeHighPass (stripRate, corner);
    for (auto& f : mudCut)
        f.setCoefficients (highPass);
}

void MudCutAndHeat::reset() noexcept
{
    for (auto& f : mudCut)
        f.reset();
}

void MudCutAndHeat::process (const float* const* in, float* const* out, int channels, int n, float heat, bool h1h2, const EngineLoops& loops) noexcept
{
    const bool heated = heat > 1.0f;

    if (channels > 1)
    {
        // H1H2 selects index 1 of mudCutThenHeat, plain Heat index 0.
        if (heated)
            return loops.mudCutThenHeat[h1h2 ? 1 : 0](mudCut, in[0], in[1], out[0], out[1], n, heat);
        loops.stereoPair (mudCut, in[0], in[1], out[0], out[1], n);
        return;
    }

    // A local copy of channel 0's filter, written back after the loop; the mono path never touches
    // mudCut[1].
    PreciseBiquad left = mudCut[0];
    for (int i = 0; i < n; ++i)
        out[0][i] = static_cast<float> (left.processSample (in[0][i]));
    mudCut[0] = left;

    if (heated)
        loops.heat (out[0], n, heat, h1h2);
}

void MudCutAndHeat::processMixingCurves (const float* const* in, float* const* out, int channels, int n, float fromHeat, bool fromH1h2, float heat,
                                         bool h1h2, float share, const EngineLoops& loops) noexcept
{
    // Heat 1 is not above 1, so process applies no curve here.
    process (in, out, channels, n, 1.0f, false, loops); // the high-pass alone

    // Heat of 1 or below passes the sample unchanged.
    const auto curve = [] (float x, float h, bool second) noexcept { return h > 1.0f ? heatCurve (x, h, second) : x; };
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < n; ++i)
        {
            const float x = out[ch][i];
            const float before = curve (x, fromHeat, fromH1h2);
            // share 0 keeps the old curve, 1 the new; share 0.25 moves a quarter of the way.
            out[ch][i] = before + (curve (x, heat, h1h2) - before) * share;
        }
}
