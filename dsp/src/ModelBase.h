#pragma once

// Member definitions of ModelBase, for the model units that instantiate it.
// Internal; not part of the public API.

#include <Ostra/Compressor/ModelBase.h>

#include "Blocks.h"

#include <algorithm>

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
    for (int start = 0; start < numSamples; start += detail::kChunk)
    {
        const int n = std::min (detail::kChunk, numSamples - start);
        impl->processStereoChunk (left + start, right + start, sideChain != nullptr ? sideChain + start : nullptr, n);
    }
}

template <typename T, typename Core>
void ModelBase<T, Core>::processMonoBlock (T* samples, const T* sideChain, int numSamples) noexcept
{
    T right[detail::kChunk];

    for (int start = 0; start < numSamples; start += detail::kChunk)
    {
        const int n = std::min (detail::kChunk, numSamples - start);
        std::copy (samples + start, samples + start + n, right);
        impl->processStereoChunk (samples + start, right, sideChain != nullptr ? sideChain + start : nullptr, n);
    }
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
void ModelBase<T, Core>::reset() noexcept
{
    *impl = Core();
}

} // namespace Ostra::Compressor
