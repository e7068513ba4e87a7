#pragma once

#include "engine/Biquad.h"
#include "engine/EngineStage.h"
#include "engine/StateImage.h"
#include "engine/WidthLanes.h"

struct EngineLoops;

/** Two-band width, at the host rate, stereo only: a complementary first-order split at
    300 Hz, then the side signal of each band scaled. The low band can only narrow; the high
    band can narrow or widen to twice its side. */
class WidthStage
{
public:
    WidthStage() noexcept;

    // As a stage of the engine (engine/EngineStage.h): each job clears the band split.
    void reset() noexcept;
    void startAfresh (const StageSetup&) noexcept { reset(); }
    void recover (const StageSetup&) noexcept { reset(); }
    void flushTinyStates() noexcept {}

    /** The stage at a knob position (0 to 1) from the filters' states, for a loop to run
        (the mix loop runs it where it can). */
    WidthLanes lanes (float position) const noexcept;

    /** Keeps the states a loop left; returns false when its output held a NaN or an
        infinity. */
    bool keep (const WidthLanes&) noexcept;

    /** The lanes (from lanes()) over a stereo block in place, and keep(). */
    bool process (WidthLanes& lanes, float* left, float* right, int n, const EngineLoops& loops) noexcept;

    void addStateTo (StateImage& image) const noexcept
    {
        image.add (lowPass);
        image.add (highPass);
    }

private:
    Biquad lowPass[2], highPass[2];
};
