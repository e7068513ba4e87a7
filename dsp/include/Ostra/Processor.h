#pragma once

namespace Ostra
{

// Common interface of the compressor models. Samples are processed one at a
// time, in place; the last argument of both process calls is the side-chain
// input sample, used only while the side chain is switched on.
// Sample rates are float for both instantiations.
template <typename T>
class Processor
{
public:
    Processor() = default;
    virtual ~Processor() = default;

    Processor (const Processor&) = delete;
    Processor& operator= (const Processor&) = delete;

    virtual void init (float sampleRate) noexcept = 0;
    virtual void processMono (T& sample, T sideChain) noexcept = 0;
    virtual void processStereo (T& left, T& right, T sideChain) noexcept = 0;
    virtual void setSideChain (bool enabled) noexcept = 0;
};

} // namespace Ostra
