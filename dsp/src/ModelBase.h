/*
 * Defines ModelBase members on top of any core that provides processStereo, processStereoChunk,
 * hasPipeline and a compressor member. ModelBase owns one core through impl. Per-sample calls go
 * straight to the core. Block calls split the buffer into chunks of at most kChunk samples, and
 * for float they can use copies compiled for AVX2. Mono calls copy the samples into a scratch
 * right channel that is then thrown away, so the core always sees two channels.
 */
#pragma once

#include <cstring>

// Member definitions of ModelBase, for the model units that instantiate it.
// Internal; not part of the public API.

#include <Ostra/Compressor/ModelBase.h>

#include "Blocks.h"

#include <algorithm>
#include <type_traits>

namespace Ostra::detail
{

// The block entry points' loops over chunks; the chunk functions are forced
// inline, so they are compiled as part of whichever copy calls them.
template <typename Core, typename T>
OSTRA_BLOCK_INLINE void stereoChunks (Core& core, T* left, T* right, const T* sideChain, int numSamples) noexcept
{
    // Only cores whose hasPipeline is true compile this branch, and they take it only while
    // pipelines() holds; the Fet core never does.
    if constexpr (Core::hasPipeline)
        if (core.pipelines())
            return core.processStereoPipelined (left, right, sideChain, numSamples);

    for (int start = 0; start < numSamples; start += kChunk)
    {
        // A block two and a half chunks long gives two full chunks and then a half chunk, so n is
        // never more than kChunk.
        const int n = std::min (kChunk, numSamples - start);
        core.processStereoChunk (left + start, right + start, sideChain != nullptr ? sideChain + start : nullptr, n);
    }
}

template <typename Core, typename T>
OSTRA_BLOCK_INLINE void monoChunks (Core& core, T* samples, const T* sideChain, int numSamples) noexcept
{
    // One kChunk scratch buffer is reused for every chunk; what the core writes into it is
    // discarded.
    T right[kChunk];

    for (int start = 0; start < numSamples; start += kChunk)
    {
        const int n = std::min (kChunk, numSamples - start);
        // The right channel is a copy of the samples, so detection that reads both channels sees
        // the mono signal twice.
        std::copy (samples + start, samples + start + n, right);
        core.processStereoChunk (samples + start, right, sideChain != nullptr ? sideChain + start : nullptr, n);
    }
}

#if OSTRA_AVX2_DISPATCH
template <typename Core, typename T>
__attribute__ ((target ("avx2"))) void stereoChunksAvx2 (Core& core, T* left, T* right, const T* sideChain, int numSamples) noexcept
{
    stereoChunks (core, left, right, sideChain, numSamples);
}

template <typename Core, typename T>
__attribute__ ((target ("avx2"))) void monoChunksAvx2 (Core& core, T* samples, const T* sideChain, int numSamples) noexcept
{
    monoChunks (core, samples, sideChain, numSamples);
}
#endif

} // namespace Ostra::detail

namespace Ostra::Compressor
{

template <typename T, typename Core>
ModelBase<T, Core>::ModelBase() : impl (std::make_unique<Core>())
{
}

template <typename T, typename Core>
ModelBase<T, Core>::~ModelBase() = default;

template <typename T, typename Core>
void ModelBase<T, Core>::processMono (T& sample, T sideChain) noexcept
{
    // The processed copy in right is dropped, so the mono result is the left channel's.
    T right = sample;
    impl->processStereo (sample, right, sideChain);
}

template <typename T, typename Core>
void ModelBase<T, Core>::processStereo (T& left, T& right, T sideChain) noexcept
{
    impl->processStereo (left, right, sideChain);
}

template <typename T, typename Core>
void ModelBase<T, Core>::processStereoBlock (T* left, T* right, const T* sideChain, int numSamples) noexcept
{
#if OSTRA_AVX2_DISPATCH
    // The AVX2 copies are used only for float, and only when setInstructionSet stored avx2; double
    // always takes the portable loop.
    if (std::is_same_v<T, float> && instructionSet == VectorMath::InstructionSet::avx2)
        return detail::stereoChunksAvx2 (*impl, left, right, sideChain, numSamples);
#endif
    detail::stereoChunks (*impl, left, right, sideChain, numSamples);
}

template <typename T, typename Core>
void ModelBase<T, Core>::processMonoBlock (T* samples, const T* sideChain, int numSamples) noexcept
{
#if OSTRA_AVX2_DISPATCH
    if (std::is_same_v<T, float> && instructionSet == VectorMath::InstructionSet::avx2)
        return detail::monoChunksAvx2 (*impl, samples, sideChain, numSamples);
#endif
    detail::monoChunks (*impl, samples, sideChain, numSamples);
}

template <typename T, typename Core>
void ModelBase<T, Core>::setInstructionSet (VectorMath::InstructionSet set) noexcept
{
    // Only a request equal to bestInstructionSet() is kept; any other request, lower or higher,
    // stores baseline.
    instructionSet = set == VectorMath::bestInstructionSet() ? set : VectorMath::InstructionSet::baseline;
}

template <typename T, typename Core>
VectorMath::InstructionSet ModelBase<T, Core>::getInstructionSet() const noexcept
{
    return instructionSet;
}

template <typename T, typename Core>
void ModelBase<T, Core>::setSideChain (bool enabled) noexcept
{
    impl->compressor.sideChain = enabled;
}

template <typename T, typename Core>
T ModelBase<T, Core>::getGainReduction() const noexcept
{
    return impl->compressor.gainReduction;
}

template <typename T, typename Core>
T ModelBase<T, Core>::takeDeepestGainReduction() noexcept
{
    const T deepest = impl->compressor.deepestReduction;
    // Zeroing after the read makes each call report the deepest reduction since the previous call.
    impl->compressor.deepestReduction = T (0);
    return deepest;
}

template <typename T, typename Core>
void ModelBase<T, Core>::reset() noexcept
{
    *impl = Core();
}

template <typename T, typename Core>
std::size_t ModelBase<T, Core>::stateSize() const noexcept
{
    return sizeof (Core);
}

template <typename T, typename Core>
void ModelBase<T, Core>::copyState (unsigned char* destination) const noexcept
{
    // Copies the core's raw bytes; destination must hold at least stateSize() bytes.
    std::memcpy (destination, static_cast<const void*> (impl.get()), sizeof (Core));
}

} // namespace Ostra::Compressor
