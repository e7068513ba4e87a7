// The engine's loops for any x86-64 processor (or the build's own target elsewhere).
#define LOOPS_TARGET
#define LOOPS_NAMESPACE baselineLoops
#define LOOPS_SET baselineEngineLoops
#define LOOPS_SET_KIND Ostra::VectorMath::InstructionSet::baseline
#include "engine/EngineLoops.inc"

#include <Ostra/VectorMath.h>

extern const EngineLoops avx2EngineLoops;

const EngineLoops& EngineLoops::forSet (InstructionSet set) noexcept
{
#if OSTRA_AVX2_DISPATCH
    if (set == InstructionSet::avx2 && Ostra::VectorMath::processorHasAvx2())
        return avx2EngineLoops;
#endif
    juce::ignoreUnused (set);
    return baselineEngineLoops;
}
