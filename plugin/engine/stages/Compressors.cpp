/*
 * Runs the VCA (Pop) and then the FET (Crush) on the same samples in place, at the oversampled
 * rate. prepare gives both models their starting settings, and configure then overrides ratio,
 * attack and release and sets the levels from Pop and Crush, remembering both values. recover
 * replays that order after clearing the models. process picks the side-chain per block from
 * whether a key is given.
 */
#include "engine/stages/Compressors.h"

namespace
{
using Vca = Ostra::Compressor::Vca<float>;
using Fet = Ostra::Compressor::Fet<float>;
} // namespace

void Compressors::recover (const StageSetup& setup) noexcept
{
    // Clear both models; prepare then restores the starting settings, which configure must follow,
    // since prepare overwrites its ratios, attacks and releases.
    vca.reset();
    fet.reset();
    prepare (setup.oversampledRate);
    configure (configuredPop, configuredCrush);
}

void Compressors::prepare (float oversampledRate) noexcept
{
    vca.init (oversampledRate);
    vca.setSideChain (false);
    vca.setAttack (Vca::Attack100us);
    vca.setRatio (Vca::Ratio2);
    vca.setRelease (Vca::Release100ms);
    vca.setMakeUp (1.0f);

    fet.init (oversampledRate);
    fet.setSideChain (false);
    fet.setAttack (Fet::Attack800us);
    fet.setRatio (Fet::Ratio16Drive);
    fet.setRelease (Fet::ReleaseInstant);
    fet.setInput (0.0f);
}

void Compressors::configure (float pop, float crush) noexcept
{
    configuredPop = pop;
    configuredCrush = crush;
    vca.setRatio (Vca::Ratio4);
    vca.setAttack (Vca::Attack30ms);
    vca.setRelease (Vca::ReleaseAuto);
    vca.setThreshold (-pop);
    // Pop 6 gives a make-up of 2; Pop 0 or below keeps it at 1.
    vca.setMakeUp (pop > 0.0f ? pop / 3.0f : 1.0f);

    fet.setAttack (Fet::AttackInstant);
    fet.setRatio (Fet::Ratio16Drive);
    fet.setRelease (Fet::Release50ms);
    // Crush 1 gives the FET an input of 0.
    fet.setInput (crush - 1.0f);
}

void Compressors::process (float* const* x, int channels, int n, const float* key) noexcept
{
    // Without a key both detect on the programme.
    vca.setSideChain (key != nullptr);
    fet.setSideChain (key != nullptr);

    // Only x[0] and x[1] are read, whatever the count above one.
    if (channels > 1)
    {
        vca.processStereoBlock (x[0], x[1], key, n);
        // The FET takes the VCA's output, as both work in place.
        fet.processStereoBlock (x[0], x[1], key, n);
    }
    else
    {
        vca.processMonoBlock (x[0], key, n);
        fet.processMonoBlock (x[0], key, n);
    }
}

void Compressors::useInstructionSet (Ostra::VectorMath::InstructionSet set) noexcept
{
    vca.setInstructionSet (set);
    fet.setInstructionSet (set);
}
