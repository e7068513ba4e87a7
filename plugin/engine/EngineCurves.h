#pragma once

#include "engine/HeatCurve.h"

/** Gain-reduction needle position (0 to 1) for a reduction in dB (0 at rest gives 0.742). */
float gainReductionNeedlePosition (double gainReductionDb) noexcept;
