#pragma once

#include "engine/EngineStage.h"
#include "engine/LevelMeters.h"

#include <juce_dsp/juce_dsp.h>

#include <limits>

#include "engine/StateImage.h"

struct EngineLoops;

/** The first stage, at the host rate: keeps NaN, infinities and absurd levels out of the
    engine, applies the input gain (ramped over 20 ms) and feeds the input RMS window. */
class InputStage
{
public:
    /** Allocates the RMS window; the gain lands on its target. */
    void prepare (double hostRate, int maximumBlock);

    /** The gain moves to the level over the ramp; a level that has not moved costs nothing. */
    void setLevel (float dB) noexcept;

    void process (float* const* channels, int numChannels, int n, const EngineLoops& loops) noexcept;

    bool isSmoothing() const noexcept { return gain.isSmoothing(); }

    /** A silent block while the engine rests: the input RMS window takes it as process()
        would, and nothing else moves. */
    void restOver() noexcept { inputRms.push (0.0f); }

    // As a stage of the engine (engine/EngineStage.h): only a fresh start moves the gain and
    // the RMS window; nothing here holds a filter's state, and sanitised input cannot poison it.
    void startAfresh (const StageSetup& setup) noexcept { prepare (setup.hostRate, setup.maximumBlock); }
    void reset() noexcept {}
    void recover (const StageSetup&) noexcept {}
    void addStateTo (StateImage& image) const noexcept { image.add (gain); }
    void flushTinyStates() noexcept {}

private:
    juce::dsp::Gain<float> gain;
    float levelDb = std::numeric_limits<float>::quiet_NaN(); // NaN: not set yet
    RMSLevelDetector inputRms;
};
