#pragma once

#include <Ostra/Compressor/Fet.h>
#include <Ostra/Compressor/Vca.h>
#include <Ostra/VectorMath.h>

#include "engine/EngineStage.h"
#include "engine/StateImage.h"

/** The VCA compressor (Pop) and then the FET compressor (Crush), at the oversampled rate, on
    the strip's samples in place. */
class Compressors
{
public:
    /** Both compressors at the rate, with their starting settings. */
    void prepare (float oversampledRate) noexcept;

    /** The settings of a block: Pop drives the VCA (threshold -pop dB, make-up pop / 3), Crush
        sets the FET's input level. */
    void configure (float pop, float crush) noexcept;

    /** Given a detector signal (n samples, as the strip's), both detect on it instead of the
        programme. */
    void process (float* const* x, int channels, int n, const float* key = nullptr) noexcept;

    void useInstructionSet (Ostra::VectorMath::InstructionSet set) noexcept;

    /** Each compressor's gain reduction (dB, 0 or below) at the last sample processed. */
    float vcaReduction() const noexcept { return vca.getGainReduction(); }
    float fetReduction() const noexcept { return fet.getGainReduction(); }

    /** The deepest reductions since the last call. */
    float takeDeepestVcaReduction() noexcept { return vca.takeDeepestGainReduction(); }
    float takeDeepestFetReduction() noexcept { return fet.takeDeepestGainReduction(); }

    /** Both models as freshly constructed (settings and states), for an engine prepared anew
        with another side-chain arrangement. */
    void restoreAsConstructed() noexcept
    {
        vca.reset();
        fet.reset();
    }

    // As a stage of the engine (engine/EngineStage.h). The host releasing its resources leaves
    // the compressors as they are; a fault clears them and sets them up again as configured.
    void startAfresh (const StageSetup& setup) noexcept { prepare (setup.oversampledRate); }
    void reset() noexcept {}
    void recover (const StageSetup& setup) noexcept;
    void flushTinyStates() noexcept {}

    void addStateTo (StateImage& image) const noexcept
    {
        image.addWritten (vca.stateSize(), [this] (unsigned char* to) noexcept { vca.copyState (to); });
        image.addWritten (fet.stateSize(), [this] (unsigned char* to) noexcept { fet.copyState (to); });
    }

private:
    Ostra::Compressor::Vca<float> vca;
    Ostra::Compressor::Fet<float> fet;
    float configuredPop = -10.0f, configuredCrush = 0.0f; // the last configure's
};
