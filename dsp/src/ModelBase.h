#pragma once

// Member definitions of ModelBase, for the model units that instantiate it.
// Internal; not part of the public API.

#include <Ostra/Compressor/ModelBase.h>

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
