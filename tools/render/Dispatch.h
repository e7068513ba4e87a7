#pragma once

#include <Ostra/VectorMath.h>

/** The AVX2 copy of a set of loops where this build has one (not null) and the processor runs
    it, else the baseline. */
template <typename Loops>
const Loops& fastest (const Loops& baseline, const Loops* avx2)
{
    return avx2 != nullptr && Ostra::VectorMath::bestInstructionSet() == Ostra::VectorMath::InstructionSet::avx2 ? *avx2 : baseline;
}
