#pragma once

/** The Heat saturation for one sample, for Heat above 1: with H1H2 on the curve narrows as
    Heat rises; with it off the curve is the same for every Heat. */
float heatCurve (float x, float heat, bool h1h2) noexcept;

/** Gain-reduction needle position (0 to 1) for a reduction in dB. */
float gainReductionNeedlePosition (double gainReductionDb) noexcept;
