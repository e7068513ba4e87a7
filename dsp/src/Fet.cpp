/*
 * Builds a peak compressor model whose per-sample and per-chunk paths scale an optional side
 * chain, apply a smoothed input gain, run the stereo compressor and then a smoothed output gain.
 * The Fet setters turn decibels or table choices into core fields that those paths read on the
 * next sample. Setting the input also sets the side-chain gain, so an external key is scaled like
 * the input. Both float and double versions are instantiated here.
 */
#include <Ostra/Compressor/Fet.h>

#include "Blocks.h"
#include "ModelBase.h"

namespace Ostra
{
namespace detail
{

template <typename T>
struct FetCore
{
    CompressorStereo<T> compressor;
    T inputGain = T (1);
    Smoother<T> inputGainSmoother { T (20), T (1), T (kLogResidual99) };
    T outputGain = T (1);
    Smoother<T> outputGainSmoother { T (20), T (1), T (kLogResidual99) };
    T sideChainGain = T (1);
    Smoother<T> sideChainGainSmoother { T (20), T (1), T (kLogResidual99) };

    static constexpr bool hasPipeline = false;

    FetCore() noexcept
    {
        // Peak compressor against 0 dBFS with a hard knee; saturation is wired
        // in but only driven by Ratio16Drive.
        compressor.saturate = true;
        compressor.saturationRange = T (-6);
        compressor.saturationDrive = T (0);
        compressor.gainEnvelope.logResidual = T (kLogResidualE);
    }

    void processStereo (T& left, T& right, T sideChain) noexcept
    {
        // The side-chain smoother only advances while the side chain is on, so its glide resumes
        // from where it stopped when the side chain is turned back on.
        if (compressor.sideChain)
            sideChain *= sideChainGainSmoother.process (sideChainGain);

        const T in = inputGainSmoother.process (inputGain);
        left *= in;
        right *= in;

        compressor.process (left, right, sideChain);

        const T out = outputGainSmoother.process (outputGain);
        left *= out;
        right *= out;
    }

    // processStereo() over n <= kChunk samples.
    OSTRA_BLOCK_INLINE void processStereoChunk (T* left, T* right, const T* sideChain, int n) noexcept
    {
        T scaledSideChain[kChunk], gain[kChunk], detector[kChunk], outputGains[kChunk];

        if (compressor.sideChain)
        {
            for (int i = 0; i < n; ++i)
                scaledSideChain[i] = (sideChain != nullptr ? sideChain[i] : T (0)) * sideChainGainSmoother.process (sideChainGain);
            sideChain = scaledSideChain;
        }

        // The input gain is applied before detection, so raising the input drives the signal
        // harder into the 0 dBFS threshold.
        inputGainSmoother.processChunk (inputGain, gain, n);
        for (int i = 0; i < n; ++i)
        {
            left[i] *= gain[i];
            right[i] *= gain[i];
        }

        compressor.detect (left, right, sideChain, detector, n);
        outputGainSmoother.processChunk (outputGain, outputGains, n);
        // The output gains go into the compressor's chunk pass instead of being multiplied in
        // here, as processStereo does.
        compressor.processChunk (left, right, detector, outputGains, n);
    }
};

namespace
{
// Indexed through lookUp by AttackType; each entry is in milliseconds and goes to the gain
// envelope's setAttack.
constexpr double attackTimesMs[] = { 10.0, 0.8, 0.67, 0.54, 0.41, 0.28, 0.15, 0.02, 0.0 };
constexpr double releaseTimesMs[] = { 1100.0, 925.0, 750.0, 575.0, 400.0, 225.0, 50.0, 0.0 };

struct FetRatio
{
    double ratio;
    double drive;
};
// Only the last entry has a drive of 1, and setRatio copies that value into saturationDrive; every
// other choice sets it back to 0.
constexpr FetRatio ratios[] = { { 1, 0 }, { 2, 0 }, { 4, 0 }, { 8, 0 }, { 12, 0 }, { 20, 0 }, { 16, 1 } };
} // namespace

} // namespace detail

namespace Compressor
{

template <typename T>
Fet<T>::Fet() = default;

template <typename T>
void Fet<T>::init (float sampleRate) noexcept
{
    impl->inputGainSmoother.init (T (sampleRate));
    impl->compressor.init (sampleRate);
    impl->outputGainSmoother.init (T (sampleRate));
    impl->sideChainGainSmoother.init (T (sampleRate));
}

template <typename T>
void Fet<T>::setInput (T dB) noexcept
{
    impl->inputGain = detail::decibelsToGain (dB);
    // The side-chain gain follows the input gain, so setInput sets both.
    impl->sideChainGain = impl->inputGain;
}

template <typename T>
void Fet<T>::setOutput (T dB) noexcept
{
    impl->outputGain = detail::decibelsToGain (dB);
}

template <typename T>
void Fet<T>::setAttack (AttackType attack) noexcept
{
    impl->compressor.gainEnvelope.setAttack (T (detail::lookUp (detail::attackTimesMs, attack)));
}

template <typename T>
void Fet<T>::setRelease (ReleaseType release) noexcept
{
    impl->compressor.gainEnvelope.setRelease (T (detail::lookUp (detail::releaseTimesMs, release)));
}

template <typename T>
void Fet<T>::setRatio (RatioType ratio) noexcept
{
    const auto& entry = detail::lookUp (detail::ratios, ratio);
    impl->compressor.ratio = T (entry.ratio);
    impl->compressor.saturationDrive = T (entry.drive);
}

template class ModelBase<float, detail::FetCore<float>>;
template class ModelBase<double, detail::FetCore<double>>;
template class Fet<float>;
template class Fet<double>;

} // namespace Compressor
} // namespace Ostra
