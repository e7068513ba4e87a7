#pragma once

#include "OfflineRender.h"

#include <functional>

/** The passes after the plug-in's that bring a rendered float file to a loudness target under
    a true-peak ceiling.

    When the gain that meets the target keeps the true peak under the ceiling, that gain alone
    is applied. When it would not, the true-peak limiter (TruePeakLimiter) follows the gain, and
    since limiting lowers the loudness a little, measuring passes look for the gain whose
    limited output meets the target (within 0.05 LU, a secant step at a time), lowering the
    limiter's own ceiling if a pass ends above the ceiling; the last pass writes. With
    `options.limiter` off the gain is held back to the ceiling instead, and the output stays
    quieter than the target.

    Everything is held `margin` dB under the ceiling: other long interpolators read crests made of
    content near Nyquist (crushed or clipped drums) up to 0.07 dB higher than the meter's, and
    the rounding of integer samples, with a dither of a step or two at 16 bits, adds up to 0.003
    dB more. */
namespace LoudnessDelivery
{
constexpr double margin = 0.1;

/** Writes `rendered` (the plug-in's output, measured as `stats.outputLoudness`) into `sink`,
    filling in `stats.loudnessMatch` and the output's figures of `stats` with those of the file
    written. False when reading or writing fails. */
bool deliver (SampleSource& rendered, SampleSink& sink, int channels, double sampleRate, const RenderOptions& options,
              const std::function<void (double)>& progress, RenderStats& stats);
} // namespace LoudnessDelivery
