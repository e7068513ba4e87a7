#pragma once

#include "engine/EngineStage.h"
#include "engine/Lanes.h"
#include "engine/StateImage.h"

#include <Ostra/VectorMath.h>

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

/** juce::dsp::Oversampling<float> with half-band polyphase IIR stages at maximum quality and
    without integer-latency compensation, for one or two channels: the same filter designs,
    the same latency and the same output. Each of JUCE's stages runs its two all-pass
    cascades (the direct and the delayed branch) one channel after the other; here both
    branches of both channels run side by side in four lanes of one register, each lane with
    exactly the arithmetic of JUCE's loop, which is kept below as the plain form
    (processUpPlain, processDownPlain).

    Buffers are allocated in initProcessing; processing allocates nothing. */
class HalfBandOversampler
{
public:
    /** stages 0 to 3: factor 1 (a pass-through copy), 2, 4 or 8. */
    HalfBandOversampler (int numChannels, int stages);

    void initProcessing (size_t maximumNumberOfSamplesBeforeOversampling);

    /** The copies of the loops it runs (the same results either way); the baseline until
        told, and where the processor lacks AVX2. */
    void useInstructionSet (Ostra::VectorMath::InstructionSet) noexcept;

    /** The filters' states (not the buffers, which every block writes afresh). */
    void addStateTo (StateImage&) const noexcept;
    void reset() noexcept;

    // As a stage of the engine (engine/EngineStage.h): each job clears the filters.
    void startAfresh (const StageSetup&) noexcept { reset(); }
    void recover (const StageSetup&) noexcept { reset(); }
    void flushTinyStates() noexcept {}

    /** JUCE's latency figure for these filters: their group delay at 0 Hz. */
    float getLatencyInSamples() const noexcept { return latency; }

    /** The phase delay of up-sampling and then down-sampling, in samples of the rate before
        up-sampling, at `frequency` given as a fraction of that rate (below 0.5), worked out
        from the all-pass coefficients. The filters are not linear-phase: this stays close to
        the delay at 0 Hz over the low band and rises towards the band's top. 0 at factor 1. */
    double phaseDelayInSamples (double frequency) const noexcept;

    size_t getOversamplingFactor() const noexcept { return static_cast<size_t> (1) << stages.size(); }

    /** Up-samples the block; returns the oversampled block, which processSamplesDown reads. */
    juce::dsp::AudioBlock<float> processSamplesUp (const juce::dsp::AudioBlock<const float>& input) noexcept;
    void processSamplesDown (juce::dsp::AudioBlock<float>& output) noexcept;

    using Lanes = StereoLanes;
    using Mask = StereoMask;

    /** One 2x stage. Lanes: left direct, left delayed, right direct, right delayed. */
    struct Stage
    {
        static constexpr int maxAllpasses = 16;

        struct Cascade
        {
            std::vector<float> coefficients; // JUCE's order: the direct branch, then the delayed
            int direct = 0, delayed = 0;     // its split: delayed = size / 2
            std::array<Lanes, maxAllpasses> alpha {};
            std::array<Lanes, maxAllpasses> state {};
            Mask lastIsDirectOnly {}; // lane mask for the direct branch's extra all-pass

            void set (std::vector<float> c);
            void snapToZero() noexcept;
        };

        Cascade up, down;
        bool avx2 = false;               // runs its loops' AVX2 copies
        Lanes downDelay {};              // lanes 0 and 2: the delayed branch's previous output
        juce::AudioBuffer<float> buffer; // this stage's output rate

        void processUp (const float* const* input, int channels, int n) noexcept;
        void processDown (float* const* output, int channels, int n) noexcept;
    };

    /** The all-pass coefficients of JUCE's half-band polyphase design, in JUCE's order: the
        direct branch, then the delayed branch without its leading delay. */
    static std::vector<float> designCoefficients (float transitionWidth, float stopbandDb);

    /** JUCE's per-channel loops, one channel; states are one channel's lane pair. */
    static void processUpPlain (const std::vector<float>& coefficients, float* state, const float* input, float* output, int n) noexcept;
    static void processDownPlain (const std::vector<float>& coefficients, float* state, float& delay, const float* input, float* output, int n) noexcept;

private:
    int channels;
    float latency = 0.0f;
    std::vector<Stage> stages;
    juce::AudioBuffer<float> passThrough; // the block at factor 1
};
