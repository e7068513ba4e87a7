#pragma once

#include <Ostra/Processor.h>
#include <Ostra/VectorMath.h>

#include <cstddef>
#include <memory>

namespace Ostra::Compressor
{

// Plumbing shared by the compressor models: owns the model's internal core
// and hands the per-sample calls to it. A mono sample is processed exactly
// like a stereo pair of two equal channels.
template <typename T, typename Core>
class ModelBase : public Processor<T>
{
public:
    ~ModelBase() override;

    void processMono (T& sample, T sideChain) noexcept final;
    void processStereo (T& left, T& right, T sideChain) noexcept final;
    void setSideChain (bool enabled) noexcept final;

    // processStereo / processMono over numSamples samples in place, with the
    // same results up to rounding (float) or exactly (double), several times
    // faster. sideChain holds one side-chain sample per sample, or is null
    // for a silent side chain. Afterwards getGainReduction() reports the last
    // sample's.
    void processStereoBlock (T* left, T* right, const T* sideChain, int numSamples) noexcept;
    void processMonoBlock (T* samples, const T* sideChain, int numSamples) noexcept;

    // The instruction set of the float block calls (both sets give the same results, bit for
    // bit). Starts as bestInstructionSet(); avx2 where that is not available gives baseline.
    // The double form always runs the baseline code.
    void setInstructionSet (VectorMath::InstructionSet set) noexcept;
    VectorMath::InstructionSet getInstructionSet() const noexcept;

    // Gain the compressor applied to the last sample, in dB (0 or below):
    // after its attack and release, without saturation, output or make-up gain.
    T getGainReduction() const noexcept;

    // The deepest getGainReduction() of any sample processed since the last call (0 when
    // none reduced the gain); starts the next span.
    T takeDeepestGainReduction() noexcept;

    // Returns every state and setting to the freshly constructed model's (rate 44.1 kHz
    // until the next init), except the instruction set, which stays as it was. Allocates
    // nothing; meant for recovering from bad input.
    void reset() noexcept;

    // The model's every state and setting as bytes, for a caller that checks whether
    // processing moved any of them (a model at rest on silence stays byte for byte where it
    // is). copyState writes stateSize() bytes.
    std::size_t stateSize() const noexcept;
    void copyState (unsigned char* destination) const noexcept;

protected:
    ModelBase();

    std::unique_ptr<Core> impl;

private:
    VectorMath::InstructionSet instructionSet = VectorMath::bestInstructionSet();
};

} // namespace Ostra::Compressor
