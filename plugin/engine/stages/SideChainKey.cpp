/*
 * Cleans a one- or two-channel side-chain key, up-samples it through the selected half-band
 * oversampler and folds it into one detector signal at the oversampled rate. prepare must come
 * first: it builds one oversampler per choice index and the two buffers, and choose, reset and
 * addStateTo do nothing until then. The selected oversampler is the only state kept between
 * blocks; choose swaps it and reset clears it.
 */
#include "engine/stages/SideChainKey.h"
#include "engine/stages/InputStageLoops.h"

#include <cmath>

void SideChainKey::prepare (int maximumBlock, Ostra::VectorMath::InstructionSet set)
{
    for (int stages = 0; stages < numChoices; ++stages)
    {
        auto& u = upSamplers[static_cast<size_t> (stages)];
        // Every index from 0 to numChoices - 1 gets its own two-channel oversampler here, so
        // choose only moves a pointer.
        u = std::make_unique<HalfBandOversampler> (2, stages);
        u->initProcessing (static_cast<size_t> (maximumBlock));
        u->useInstructionSet (set);
    }
    sanitisedKey.setSize (2, maximumBlock, false, false, true);
    // maximumBlock << 3 leaves eight detector samples per host sample, e.g. 4096 for a 512-sample
    // block.
    detector.setSize (1, maximumBlock << (numChoices - 1), false, false, true);
    upSampler = upSamplers.back().get(); // the largest state, for the engine's image room
}

void SideChainKey::release()
{
    // Emptying the array destroys every oversampler, and the null pointer makes isPrepared false
    // again.
    upSamplers = {};
    upSampler = nullptr;
    sanitisedKey.setSize (0, 0);
    detector.setSize (0, 0);
}

void SideChainKey::choose (int choice) noexcept
{
    if (! isPrepared())
        return;
    // Out-of-range choices clamp: -1 picks index 0 and 7 picks index 3.
    upSampler = upSamplers[static_cast<size_t> (juce::jlimit (0, numChoices - 1, choice))].get();
}

void SideChainKey::reset() noexcept
{
    if (upSampler != nullptr)
        upSampler->reset();
}

const float* SideChainKey::process (const float* const* key, int keyChannels, int n) noexcept
{
    // The key keeps NaN and absurd levels out of the up-sampler, as the programme does. A mono
    // key runs as two equal channels: their rectified mean is the key's magnitude exactly.
    const int channels = juce::jlimit (1, 2, keyChannels);
    // A keyChannels of 0 or less counts as one channel and more than two as two, so only key[0]
    // and key[1] are read.
    for (int ch = 0; ch < channels; ++ch)
    {
        float* to = sanitisedKey.getWritePointer (ch);
        for (int i = 0; i < n; ++i)
            to[i] = InputStageLoops::sanitised (key[ch][i]);
    }
    // For a mono key both pointers name row 0, so the two up-sampled channels match and their
    // rectified mean equals |x|.
    const float* sanitised[2] { sanitisedKey.getReadPointer (0), sanitisedKey.getReadPointer (channels - 1) };
    const juce::dsp::AudioBlock<const float> block (sanitised, 2, static_cast<size_t> (n));
    const auto up = upSampler->processSamplesUp (block);

    const float* left = up.getChannelPointer (0);
    const float* right = up.getChannelPointer (1);
    float* d = detector.getWritePointer (0);
    for (size_t i = 0; i < up.getNumSamples(); ++i)
        d[i] = (std::abs (left[i]) + std::abs (right[i])) * 0.5f;
    return d;
}

void SideChainKey::addStateTo (StateImage& image) const noexcept
{
    if (isPrepared())
        upSampler->addStateTo (image);
}
