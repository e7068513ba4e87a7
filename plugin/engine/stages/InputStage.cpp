#include "engine/stages/InputStage.h"
#include "engine/EngineLoops.h"
#include "engine/GainRamps.h"

void InputStage::prepare (double hostRate, int maximumBlock)
{
    gain.setRampDurationSeconds (0.02);
    gain.prepare ({ hostRate, static_cast<juce::uint32> (maximumBlock), 2 });
    inputRms.initialize (static_cast<float> (hostRate), static_cast<float> (maximumBlock));
}

void InputStage::setLevel (float dB) noexcept
{
    setGainLevel (gain, levelDb, dB);
}

void InputStage::process (float* const* channels, int numChannels, int n, const EngineLoops& loops) noexcept
{
    const double sumOfSquares = loops.inputStage (gain, channels, numChannels, n);

    // The square root of the mean of the squares, summed and rooted in double precision.
    inputRms.push (n > 0 ? static_cast<float> (std::sqrt (sumOfSquares / n)) : 0.0f);
}
