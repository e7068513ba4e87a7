#pragma once

#include "engine/EngineLoops.h"
#include "engine/EngineSettings.h"
#include "engine/HalfBandOversampler.h"
#include "engine/SettingsGlide.h"
#include "engine/stages/Compressors.h"
#include "engine/stages/InputStage.h"
#include "engine/stages/MudCutAndHeat.h"
#include "engine/stages/OutputDcBlocker.h"
#include "engine/stages/SideChainKey.h"
#include "engine/stages/StripEndAndMix.h"
#include "engine/stages/WidthStage.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <memory>
#include <tuple>

/** A side-chain key for a block: one or two channels of the block's length. */
struct KeyChannels
{
    const float* const* channels = nullptr;
    int count = 0;
};

/** Tarvo2's audio engine: one or two channels through
        input gain → up-sampling → Mud Cut → Heat → VCA → FET → Thump → Airz
        → mix with the Boom path and the dry input → down-sampling → width → DC blocker,
    with the output's peaks and both compressors' gain reductions to read after each block.
    It knows nothing of parameters, hosts or presets: its owner gives it the settings of each
    block. Once prepared it allocates nothing, locks nothing and calls no system function. */
class Engine
{
public:
    using InstructionSet = Ostra::VectorMath::InstructionSet;

    /** The "os" choices: 0 off, 1 2x, 2 4x, 3 8x. */
    static constexpr int numOversamplingChoices = 4;

    /** Allocates everything any oversampling choice needs, for blocks of up to maximumBlock
        samples (longer blocks are processed in pieces), and starts afresh with the choice.
        The loops are those of the instruction set (the baseline where the processor lacks it).
        Only withKey is there room for a side-chain key; without, a key is not listened to. */
    void prepare (double sampleRate, int maximumBlock, int channels, int oversamplingChoice,
                  InstructionSet instructionSet = Ostra::VectorMath::bestInstructionSet(), bool withKey = false);

    /** Whether the engine was prepared with room for a side-chain key. */
    bool listensForKey() const noexcept { return sideChainKey.isPrepared(); }

    bool isPrepared() const noexcept { return oversampler != nullptr; }

    /** Switches to another oversampling choice and starts afresh at its rate (every state is
        cleared); allocates nothing. Returns the latency. */
    int chooseOversampling (int choice) noexcept;
    int oversamplingChoice() const noexcept { return choice; }
    int oversamplingFactor() const noexcept { return 1 << choice; }

    /** The frequency whose delay the latency reports: mid-band, where a dry copy aligned by
        the host is heard against the processed one. */
    static constexpr double latencyFrequencyHz = 1000.0;

    /** The current choice's delay in host samples at latencyFrequencyHz, and the whole number
        of samples nearest to it, which is the latency reported. */
    double exactLatencySamples() const noexcept { return delays[static_cast<size_t> (choice)]; }
    int latencySamples() const noexcept { return juce::roundToInt (exactLatencySamples()); }

    /** The longest latency of any choice, for a bypass delay to hold. */
    int longestLatencySamples() const noexcept;

    /** Processes the first one or two channels of the buffer in place. A block that comes out
        with a NaN or an infinity (which sanitised input cannot give, but a poisoned state
        could) is replaced by silence and the engine starts afresh. Given a key, both
        compressors detect on it instead of the programme. */
    void process (juce::AudioBuffer<float>& buffer, const EngineSettings& settings, KeyChannels key = {}) noexcept;

    /** Clears every filter state (levels, gains, compressors and meters stay). */
    void reset() noexcept;

    int channels() const noexcept { return preparedChannels; }
    InstructionSet instructionSet() const noexcept { return loops->set; }

    /** The output's peak envelope of a channel at the end of the last block. */
    float outputPeak (int channel) const noexcept { return stripEndAndMix.outputPeak (channel); }

    /** Each compressor's gain reduction (dB, 0 or below) at the end of the last block, and
        the deepest since the last call. */
    float vcaReduction() const noexcept { return compressors.vcaReduction(); }
    float fetReduction() const noexcept { return compressors.fetReduction(); }
    float takeDeepestVcaReduction() noexcept { return compressors.takeDeepestVcaReduction(); }
    float takeDeepestFetReduction() noexcept { return compressors.takeDeepestFetReduction(); }

    /** Whether the engine rests: its last silent blocks left every state where it was and
        wrote silence, so a silent block with the same settings is silence without the work
        (and the first sound is processed as if the engine had never rested). */
    bool isResting() const noexcept { return resting; }

    /** Whether the engine may rest (it may unless told otherwise): resting changes nothing
        that comes out, and this is what tests and benchmarks compare with. */
    void allowRest (bool allowed) noexcept
    {
        restAllowed = allowed;
        wake();
    }

    /** The stages, for tests and tools that look inside. */
    MudCutAndHeat& mudCutStage() noexcept { return mudCutAndHeat; }
    const StripEndAndMix& mixStage() const noexcept { return stripEndAndMix; }

private:
    /** One piece of at most the prepared block length; given heatFrom, Heat's curve is on its
        way from that setting's (SettingsGlide). */
    void processPiece (juce::AudioBuffer<float>& piece, const EngineSettings& settings, const EngineSettings* heatFrom, KeyChannels key,
                       int keyStart) noexcept;

    /** Mud Cut, Thump and Airz designed for the settings at the strip's rate. */
    void designFilters (const EngineSettings& settings) noexcept;

    /** Sets every stage up for the current choice's rate, from silence. */
    void startAfresh() noexcept;

    /** The rates and sizes the stages start afresh and recover at. */
    StageSetup stageSetup() const noexcept;

    /** Every stage, in the order of the flow: each job of the engine (start afresh, reset,
        recover, the state image, flushing) walks this one list (engine/EngineStage.h). */
    template <typename Self>
    static auto stagesOf (Self& engine) noexcept
    {
        return std::tie (engine.input, *engine.oversampler, engine.mudCutAndHeat, engine.sideChainKey, engine.compressors, engine.stripEndAndMix, engine.width,
                         engine.dcBlocker);
    }
    auto stages() noexcept { return stagesOf (*this); }
    auto stages() const noexcept { return stagesOf (*this); }

    /** Calls job (stage) for every stage in turn. */
    template <typename Job>
    void forEachStage (Job&& job) noexcept
    {
        std::apply ([&job] (auto&... stage) { (job (stage), ...); }, stages());
    }

    /** The strip's rate as the filters are designed for it. */
    double stripRate() const noexcept;

    /** After a block came out non-finite. */
    void recover() noexcept;

    /** Takes the image of every state of the engine. */
    void takeImage (StateImage& image) const noexcept;

    /** After a processed block: rests when the block was silent in and out, with the same
        settings as the silent block before, and left every state as that block did. */
    void noteWhetherAtRest (const juce::AudioBuffer<float>& output, bool silentInput, const EngineSettings& settings) noexcept;

    /** Stops resting and forgets the last silent block. */
    void wake() noexcept;

    InputStage input;
    MudCutAndHeat mudCutAndHeat;
    Compressors compressors;
    SideChainKey sideChainKey;
    StripEndAndMix stripEndAndMix;
    WidthStage width;
    OutputDcBlocker dcBlocker;
    SettingsGlide glide;

    /** One oversampler per choice, all built by prepare, so that a change of choice only
        switches between them. The current one up-samples once for the main, Boom and dry
        paths (their up-samplers would be identical filters fed the same samples) and
        down-samples the mix. */
    std::array<std::unique_ptr<HalfBandOversampler>, numOversamplingChoices> oversamplers;
    HalfBandOversampler* oversampler = nullptr;

    /** Each choice's phase delay at latencyFrequencyHz at the host rate, in host samples. */
    std::array<double, numOversamplingChoices> delays {};

    /** The wet path's samples from Mud Cut to the compressors, while the up-sampled input
        stays where it is for the Boom and dry paths; sized for 8x. */
    juce::AudioBuffer<float> stripBuffer;

    bool restAllowed = true;
    bool silentBlockKeyed = false; // whether the last silent block had a key
    bool resting = false;
    bool haveSilentImage = false;
    EngineSettings silentSettings;
    StateImage silentImage, image; // after the last silent block, and scratch

    const EngineLoops* loops = &EngineLoops::forSet (InstructionSet::baseline);
    double hostRate = 44100.0;
    int maximumBlockSize = 0;
    int preparedChannels = 0;
    int choice = 0;
};
