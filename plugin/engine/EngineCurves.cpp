/*
 * Turns a gain reduction in dB into a linear ratio 2.15 dB lower, then runs it through a
 * fifth-degree polynomial clamped to 0..1.
 */
#include "engine/EngineCurves.h"

#include <juce_core/juce_core.h>

float gainReductionNeedlePosition (double gainReductionDb) noexcept
{
    // At 0 dB, v is about 0.781, and the polynomial gives about 0.742.
    const double v = std::pow (10.0, (gainReductionDb - 2.15) / 20.0);
    double p = 0.3941142 * v + 0.000265126;
    p = 1.47376 * v * v + p;
    p = -2.784559 * std::pow (v, 3.0) + p;
    p = 3.744436 * std::pow (v, 4.0) + p;
    p = -1.828593 * std::pow (v, 5.0) + p;
    return juce::jlimit (0.0f, 1.0f, static_cast<float> (p));
}
