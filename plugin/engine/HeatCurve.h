#pragma once

#include "engine/Lanes.h"

#include <cmath>

/** The Heat saturation for one sample, for Heat above 1: with H1H2 on the curve narrows as
    Heat rises (gain 4/pi for small signals, bounded by 2/h^2); with it off Heat cancels,
    leaving about 1.061 * atan(x) for every Heat. The atan is a parameter, so that the block
    loops can take a vector approximation of it. */
template <typename Atan>
LANES_INLINE float heatCurveH2 (float x, float heat, Atan atan) noexcept
{
    constexpr float twoOverPi = 0.63661975f;
    const float h2 = heat * heat;
    const float numerator = twoOverPi * atan (h2 * x);
    return static_cast<float> (static_cast<double> (numerator) / (0.5 * static_cast<double> (h2)));
}

template <typename Atan>
LANES_INLINE float heatCurveH1 (float x, float heat, Atan atan) noexcept
{
    constexpr float twoOverPi = 0.63661975f;
    const auto h = static_cast<double> (heat);
    const auto numerator = static_cast<float> (static_cast<double> (atan (x)) * 2.0 * h * static_cast<double> (twoOverPi));
    return static_cast<float> (static_cast<double> (numerator) / (1.2 * h));
}

/** The curve with the library's atan. */
inline float heatCurve (float x, float heat, bool h1h2) noexcept
{
    const auto atan = [] (float v) noexcept { return std::atan (v); };
    return h1h2 ? heatCurveH2 (x, heat, atan) : heatCurveH1 (x, heat, atan);
}
