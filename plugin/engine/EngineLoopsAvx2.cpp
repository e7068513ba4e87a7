// The engine's loops for processors with AVX2 (without FMA: every operation rounds as in the
// baseline set).
#include <Ostra/VectorMath.h>

#if OSTRA_AVX2_DISPATCH
    #define LOOPS_TARGET __attribute__ ((target ("avx2")))
    #define LOOPS_NAMESPACE avx2Loops
    #define LOOPS_SET avx2EngineLoops
    #define LOOPS_SET_KIND Ostra::VectorMath::InstructionSet::avx2
    #include "engine/EngineLoops.inc"
#endif
