#pragma once

#include "engine/EngineStage.h"
#include "engine/HalfBandOversampler.h"
#include "engine/StateImage.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <memory>

/** The side-chain key on its way to the compressors: up-sampled as the programme is (the same
    half-band design, so the same latency), then one detector sample per oversampled sample,
    the mean of the rectified key channels (a mono key as it is, rectified). */
class SideChainKey
{
public:
    static constexpr int numChoices = 4;

    /** Allocates the up-samplers of every oversampling choice and the detector buffer. */
    void prepare (int maximumBlock, Ostra::VectorMath::InstructionSet set);

    /** Frees everything: an engine prepared without a key holds none of it. */
    void release();

    bool isPrepared() const noexcept { return upSampler != nullptr; }

    /** Switches to the choice's up-sampler (reset it before use). */
    void choose (int choice) noexcept;

    /** The key's up-sampler from silence; its detector keeps no state of its own. */
    void reset() noexcept;
    void startAfresh (const StageSetup&) noexcept { reset(); }
    void recover (const StageSetup&) noexcept { reset(); }
    void flushTinyStates() noexcept {}

    /** The detector samples for one or two key channels of n host samples (n at most the
        prepared block): n times the factor of them. Only once prepared. */
    const float* process (const float* const* key, int keyChannels, int n) noexcept;

    void addStateTo (StateImage& image) const noexcept;

private:
    std::array<std::unique_ptr<HalfBandOversampler>, numChoices> upSamplers;
    HalfBandOversampler* upSampler = nullptr;
    juce::AudioBuffer<float> sanitisedKey, detector;
};
