// Values published for the editor: the VCA gain-reduction needle, both compressors' gain
// reductions and the output peaks.
#include "PluginProcessor.h"
#include "engine/EngineCurves.h"

namespace
{
/** Needle position for a gain reduction in dB (0 at rest gives 0.742). */
float needlePosition (double gainReductionDb) noexcept
{
    const double v = std::pow (10.0, (gainReductionDb - 2.15) / 20.0);
    double p = 0.3941142 * v + 0.000265126;
    p = 1.47376 * v * v + p;
    p = -2.784559 * std::pow (v, 3.0) + p;
    p = 3.744436 * std::pow (v, 4.0) + p;
    p = -1.828593 * std::pow (v, 5.0) + p;
    return juce::jlimit (0.0f, 1.0f, static_cast<float> (p));
}
} // namespace

float gainReductionNeedlePosition (double gainReductionDb) noexcept
{
    return needlePosition (gainReductionDb);
}

void GuipluginAudioProcessor::prepareMeters (double hostRate, int blockLength, float oversampledRate)
{
    for (auto& detector : rmsDetectors)
        detector.initialize (static_cast<float> (hostRate), static_cast<float> (blockLength));

    for (auto& follower : peakFollowers)
    {
        if (follower == nullptr)
            follower = std::make_unique<PeakLevelFollower>();

        follower->initialise (oversampledRate);
    }
}

void GuipluginAudioProcessor::feedInputRms (double sumOfSquares, int n) noexcept
{
    // The square root of the mean of the squares, summed and rooted in double precision.
    const float rms = n > 0 ? static_cast<float> (std::sqrt (sumOfSquares / n)) : 0.0f;
    rmsDetectors[2].push (rms);
}

void GuipluginAudioProcessor::publishMeters (int channels) noexcept
{
    gainReductionNeedle.store (needlePosition (static_cast<double> (vcaCompressor.getGainReduction())));
    vcaReduction.publish (vcaCompressor.getGainReduction(), vcaCompressor.takeDeepestGainReduction());
    fetReduction.publish (fetCompressor.getGainReduction(), fetCompressor.takeDeepestGainReduction());
    publishedBlocks.fetch_add (1, std::memory_order_relaxed);

    // The followers ran over the mix (finishBlock); a store per block of the envelope at the
    // block's last sample leaves the same value for the editor as a store per sample would.
    const int followed = getTotalNumOutputChannels() > 1 ? juce::jmin (channels, 2) : 1;

    for (int ch = 0; ch < followed; ++ch)
        meterLevels[2 + ch].primary.store (peakFollowers[static_cast<size_t> (ch)]->envelope);
}

void GuipluginAudioProcessor::publishNoReduction() noexcept
{
    vcaReduction.publish (0.0f, 0.0f);
    fetReduction.publish (0.0f, 0.0f);
    publishedBlocks.fetch_add (1, std::memory_order_relaxed);
}

float GuipluginAudioProcessor::totalGainReduction() const noexcept
{
    return vcaReduction.current.load (std::memory_order_relaxed) + fetReduction.current.load (std::memory_order_relaxed);
}
