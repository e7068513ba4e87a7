#include <Ostra/Compressor/Vca.h>

#include "Blocks.h"
#include "ModelBase.h"
#include "VcaBlocks.h"

namespace Ostra
{
namespace detail
{

template <typename T>
struct VcaCore
{
    CompressorStereo<T> compressor;
    T makeUp = T (1);
    Smoother<T> makeUpSmoother { T (20), T (1), T (kLogResidual99) };
    StereoBiquad<T> highPass;
    CrestDetector<T> crest;
    Envelope<T> autoRelease { T (100), T (10), T (0), T (kLogResidualE) };
    bool autoReleaseEnabled = false;
    T autoReleaseMinMs = T (100);
    T autoReleaseMaxMs = T (2400);
    bool highPassEnabled = false;

    VcaCore() noexcept
    {
        compressor.rmsDetection = true;
        compressor.rmsSmoother.setTime (T (0.5));
    }

    void processStereo (T& left, T& right, T sideChain) noexcept
    {
        if (highPassEnabled)
            highPass.process (left, right);

        const T detector = compressor.sideChain ? std::abs (sideChain) : compressor.rectifiedMean (left, right);
        crest.process (detector * detector);

        if (autoReleaseEnabled)
        {
            const T target = autoReleaseTargetMs (crest.crestDb(), autoReleaseMinMs, autoReleaseMaxMs);
            compressor.gainEnvelope.setRelease (autoRelease.process (target));
        }

        compressor.process (left, right, sideChain);

        const T gain = makeUpSmoother.process (makeUp);
        left *= gain;
        right *= gain;
    }

    // processStereo() over n <= kChunk samples.
    OSTRA_BLOCK_INLINE void processStereoChunk (T* left, T* right, const T* sideChain, int n) noexcept
    {
        if (highPassEnabled)
            for (int i = 0; i < n; ++i)
                highPass.process (left[i], right[i]);

        T detector[kChunk] {}, peak[kChunk], mean[kChunk], reduction[kChunk];
        compressor.detect (left, right, sideChain, detector, n);

        // The crest detector and the RMS smoother side by side, the detector
        // input making way for its mean square.
        if (compressor.rmsDetection)
        {
            for (int i = 0; i < n; ++i)
            {
                const T power = detector[i] * detector[i];
                crest.process (power);
                peak[i] = crest.peak;
                mean[i] = crest.mean;
                detector[i] = compressor.rmsSmoother.track (power);
            }
        }
        else
        {
            for (int i = 0; i < n; ++i)
            {
                crest.process (detector[i] * detector[i]);
                peak[i] = crest.peak;
                mean[i] = crest.mean;
            }
        }

        compressor.wantedReductionsChunk (detector, reduction, n);

        if (autoReleaseEnabled)
        {
            // Each sample's crest factor gives its release target (in peak), which the glide
            // turns into its release time, that into the gain envelope's release coefficient.
            releaseTargets (peak, mean, peak, n);
            autoRelease.processChunk (peak, n);
            releaseCoefficients (peak, n);

            Envelope<T> envelope = compressor.gainEnvelope; // a local, which reduction cannot alias
            for (int i = 0; i < n; ++i)
                reduction[i] = -envelope.process (reduction[i], peak[i]);

            // Stage 2 of the core done here (this model has no saturation stage).
            compressor.gainEnvelope.state = envelope.state;
            compressor.gainReduction = -envelope.state;
            compressor.noteReductions (reduction, n);
        }
        else
        {
            compressor.gainReductionsChunk (reduction, nullptr, nullptr, n);
        }

        applyGains (left, right, reduction, n);
    }

    // The release target (ms) of each sample's crest factor, from the crest detector's peak
    // and mean; targetMs may be peak.
    OSTRA_BLOCK_INLINE void releaseTargets (const T* peak, const T* mean, T* targetMs, int n) const noexcept
    {
        using VectorMath::select;
        const T minMs = autoReleaseMinMs, maxMs = autoReleaseMaxMs; // locals: targetMs cannot alias them
        for (int i = 0; i < n; ++i)
        {
            const T crestDb = select (mean[i] == T (0), T (0), T (20) * VectorMath::log10 (std::sqrt (peak[i] / mean[i])));
            targetMs[i] = select (crestDb > T (0), minMs + (maxMs - minMs) / (crestDb + T (1)), maxMs);
        }
    }

    // After the glide over a chunk: its last release time becomes the gain envelope's, and
    // each sample's time in place its release coefficient (timeToCoefficient with the vector
    // exp).
    OSTRA_BLOCK_INLINE void releaseCoefficients (T* timeMsToCoefficient, int n) noexcept
    {
        using VectorMath::select;
        compressor.gainEnvelope.setRelease (autoRelease.state);
        const T logResidual = compressor.gainEnvelope.logResidual, sampleRate = compressor.gainEnvelope.sampleRate;
        for (int i = 0; i < n; ++i)
            timeMsToCoefficient[i] = select (timeMsToCoefficient[i] == T (0), T (1),
                                             T (1) - VectorMath::exp (logResidual / (timeMsToCoefficient[i] * T (kMilliseconds) * sampleRate)));
    }

    // The make-up glide and the gains applied to a chunk.
    OSTRA_BLOCK_INLINE void applyGains (T* left, T* right, const T* reduction, int n) noexcept
    {
        T makeUpGain[kChunk];
        makeUpSmoother.processChunk (makeUp, makeUpGain, n);
        compressor.applyChunk (left, right, reduction, nullptr, nullptr, makeUpGain, n);
    }

    // With RMS detection and the automatic release, a chunk's three recursions (crest detector
    // and RMS smoother, the release glide, the gain envelope) each wait on the previous stage's
    // vector work, so processStereoChunk() runs them one after another. Over a block they are
    // run as a pipeline instead: one loop takes the crest detector and RMS smoother over chunk
    // j, the glide over chunk j - 1 and the envelope over chunk j - 2, three independent chains
    // side by side. Every stage sees its chunks in order, so the results are
    // processStereoChunk()'s, chunk after chunk.
    static constexpr bool hasPipeline = true;

    bool pipelines() const noexcept { return compressor.rmsDetection && autoReleaseEnabled; }

    struct PipelineSlot
    {
        T* left = nullptr;
        T* right = nullptr;
        int n = 0;
        T reduction[kChunk]; // wanted reductions, then the envelope's gain reductions
        T release[kChunk];   // release targets (ms), then the glide's times, then coefficients
    };

    OSTRA_BLOCK_INLINE void processStereoPipelined (T* left, T* right, const T* sideChain, int numSamples) noexcept
    {
        PipelineSlot slots[3];
        const int chunks = (numSamples + kChunk - 1) / kChunk;

        for (int j = 0; j < chunks + 2; ++j)
        {
            PipelineSlot* a = j < chunks ? &slots[j % 3] : nullptr;
            PipelineSlot* b = j >= 1 && j - 1 < chunks ? &slots[(j - 1) % 3] : nullptr;
            PipelineSlot* c = j >= 2 ? &slots[(j - 2) % 3] : nullptr;

            // Stage 1 before its recursion: the high pass and the detector.
            T detector[kChunk] {}, peak[kChunk], mean[kChunk];
            if (a != nullptr)
            {
                const int start = j * kChunk;
                a->left = left + start;
                a->right = right + start;
                a->n = std::min (kChunk, numSamples - start);
                if (highPassEnabled)
                    for (int i = 0; i < a->n; ++i)
                        highPass.process (a->left[i], a->right[i]);
                compressor.detect (a->left, a->right, sideChain != nullptr ? sideChain + start : nullptr, detector, a->n);
            }

            // The three recursions, on locals that the arrays cannot alias.
            CrestDetector<T> crestState = crest;
            Smoother<T> rms = compressor.rmsSmoother;
            Envelope<T> releaseGlide = autoRelease;
            Envelope<T> envelope = compressor.gainEnvelope;

            const auto crestStep = [&] (int i) {
                const T power = detector[i] * detector[i];
                crestState.process (power);
                peak[i] = crestState.peak;
                mean[i] = crestState.mean;
                detector[i] = rms.track (power);
            };
            const auto glideStep = [&] (int i) { b->release[i] = releaseGlide.process (b->release[i]); };
            const auto envelopeStep = [&] (int i) { c->reduction[i] = -envelope.process (c->reduction[i], c->release[i]); };

            const int na = a != nullptr ? a->n : 0, nb = b != nullptr ? b->n : 0, nc = c != nullptr ? c->n : 0;
            int i = 0;
            if (a != nullptr && b != nullptr && c != nullptr)
                for (const int common = std::min ({ na, nb, nc }); i < common; ++i)
                {
                    crestStep (i);
                    glideStep (i);
                    envelopeStep (i);
                }
            if (b != nullptr && c != nullptr)
                for (const int common = std::min (nb, nc); i < common; ++i)
                {
                    glideStep (i);
                    envelopeStep (i);
                }
            for (int k = i; k < na; ++k)
                crestStep (k);
            for (int k = i; k < nb; ++k)
                glideStep (k);
            for (int k = i; k < nc; ++k)
                envelopeStep (k);

            crest = crestState;
            compressor.rmsSmoother.current = rms.current;
            autoRelease.state = releaseGlide.state;

            // Stage 1 after its recursion: the wanted reductions and the release targets.
            if (a != nullptr)
            {
                compressor.wantedReductionsChunk (detector, a->reduction, a->n);
                releaseTargets (peak, mean, a->release, a->n);
            }

            // Stage 2 after its recursion: the release coefficients.
            if (b != nullptr)
                releaseCoefficients (b->release, b->n);

            // Stage 3 after its recursion: the make-up gain and the gains applied.
            if (c != nullptr)
            {
                compressor.gainEnvelope.state = envelope.state;
                compressor.gainReduction = -envelope.state;
                compressor.noteReductions (c->reduction, c->n);
                applyGains (c->left, c->right, c->reduction, c->n);
            }
        }
    }
};

namespace
{
constexpr double attackTimesMs[] = { 0.1, 0.3, 1.0, 3.0, 10.0, 30.0 };
struct VcaRelease
{
    double timeMs;
    bool automatic;
};
constexpr VcaRelease releases[] = { { 100, false }, { 300, false }, { 600, false }, { 1200, false }, { 2400, false }, { 0, true } };

struct VcaRatio
{
    double ratio;
    double kneeWidthDb;
};
constexpr VcaRatio ratios[] = { { 2, 0 }, { 4, 12 }, { 10, 24 }, { 20, 36 } };

constexpr double highPassFrequenciesHz[] = { 20.0, 30.0, 60.0, 105.0, 125.0, 185.0 };
} // namespace

} // namespace detail

namespace Compressor
{

template <typename T>
Vca<T>::Vca() = default;

template <typename T>
void Vca<T>::init (float sampleRate) noexcept
{
    impl->highPass.init (sampleRate);
    impl->compressor.init (sampleRate);
    impl->crest.init (sampleRate);
    impl->autoRelease.init (T (sampleRate));
    impl->makeUpSmoother.init (T (sampleRate));
}

template <typename T>
void Vca<T>::setAttack (AttackType attack) noexcept
{
    impl->compressor.gainEnvelope.setAttack (T (detail::lookUp (detail::attackTimesMs, attack)));
}

template <typename T>
void Vca<T>::setRelease (ReleaseType release) noexcept
{
    // The automatic release stores 0 ms here; processing then rewrites the
    // release time every sample.
    const auto& entry = detail::lookUp (detail::releases, release);
    impl->compressor.gainEnvelope.setRelease (T (entry.timeMs));
    impl->autoReleaseEnabled = entry.automatic;
}

template <typename T>
void Vca<T>::setRatio (RatioType ratio) noexcept
{
    const auto& entry = detail::lookUp (detail::ratios, ratio);
    impl->compressor.ratio = T (entry.ratio);
    impl->compressor.kneeWidth = T (entry.kneeWidthDb);
    impl->compressor.updateKnee();
}

template <typename T>
void Vca<T>::setThreshold (T dB) noexcept
{
    impl->compressor.threshold = dB;
    impl->compressor.updateKnee();
}

template <typename T>
void Vca<T>::setMakeUp (T dB) noexcept
{
    impl->makeUp = detail::decibelsToGain (dB);
}

template <typename T>
void Vca<T>::setHpfFrequency (HpfFrequencyType frequency) noexcept
{
    impl->highPass.frequency = T (detail::lookUp (detail::highPassFrequenciesHz, frequency));
    impl->highPass.design();
    impl->highPassEnabled = true;
}

template <typename T>
void Vca<T>::setHpfEnabled (bool enabled) noexcept
{
    impl->highPassEnabled = enabled;
}

template class ModelBase<float, detail::VcaCore<float>>;
template class ModelBase<double, detail::VcaCore<double>>;
template class Vca<float>;
template class Vca<double>;

} // namespace Compressor
} // namespace Ostra
