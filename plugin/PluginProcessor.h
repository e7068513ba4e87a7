#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <Ostra/Compressor/Fet.h>
#include <Ostra/Compressor/Vca.h>

#include "engine/Biquad.h"
#include "engine/BoomLadder.h"
#include "engine/BypassDelay.h"
#include "engine/HalfBandOversampler.h"
#include "engine/LevelMeters.h"
#include "engine/PublishedReduction.h"
#include "engine/WidthLanes.h"
#include "LatencyReport.h"
#include "state/ParameterIds.h"

#include <array>
#include <atomic>
#include <limits>
#include <memory>

class ProcessorPresetManager;

/** The Tarvo2 plug-in instance: buses, parameters, saved state and the audio engine. */
class GuipluginAudioProcessor : public juce::AudioProcessor, public juce::VST3ClientExtensions
{
public:
    /** One published meter value; the editor reads `primary`. */
    struct Level
    {
        std::atomic<float> secondary { 0.0f };
        std::atomic<float> primary { 0.0f };
    };

    /** Where the instance keeps its presets: the user's preset folder (made, with the
        default and factory presets, when missing), or none, for a tool that only reads the
        parameters and must write nothing; such an instance has no editor. */
    enum class Presets
    {
        userFolder,
        none
    };

    explicit GuipluginAudioProcessor (Presets presets = Presets::userFolder);
    ~GuipluginAudioProcessor() override;

    const juce::String getName() const override { return "Tarvo2"; }

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    /** The host's own bypass: the input, delayed by the reported latency. */
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlockBypassed;

    /** How long the output rings on after the input stops, until it falls below -120 dBFS:
        measured at most 160 ms over the controls (Boom, Thump and both compressors at their
        extremes, every "os", 44.1 to 192 kHz), rounded up. Hosts that stop feeding a silent
        track trust this not to cut the ring off. */
    double getTailLengthSeconds() const override { return 0.2; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    /** Defined in plugin/face/: the editor in the plug-in and the programs that show it, none
        in programs that only process audio (which then carry none of the face's pictures). */
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** JUCE's VST3 wrapper asks here for interfaces of the edit controller it does not offer
        itself: hosts get their gain-reduction display from it (HostGainReduction.cpp). */
    int32_t queryIEditController (const Steinberg::TUID iid, void** obj) override;

    /** The fourteen host parameters, in host index order. */
    juce::AudioProcessorValueTreeState::ParameterLayout generateLayout();

    std::atomic<float> gainReductionNeedle { 0.0f };
    Level meterLevels[4];

    /** The VCA's (Pop) and the FET's (Crush) gain reductions where they compute their gain,
        published with every processed block; 0 while "poweR power" or the host bypasses. */
    PublishedReduction vcaReduction, fetReduction;
    /** Counts the blocks published, so that a reader can tell when audio has stopped. */
    std::atomic<unsigned> publishedBlocks { 0 };

    /** The two reductions together (dB, 0 or below), as hosts are told. */
    float totalGainReduction() const noexcept;

    Ostra::Compressor::Vca<float> vcaCompressor;
    Ostra::Compressor::Fet<float> fetCompressor;

    juce::StringArray oversamplingChoices { "off", "2x", "4x", "8x" };

    // Filter pairs, index = channel. Designed with JUCE's coefficient formulas and run with
    // the arithmetic of its IIR filters, in double precision (Biquad.h says why).
    PreciseBiquad thumpPeak[2];
    PreciseBiquad mudCutFilter[2];
    PreciseBiquad airzShelf[2];
    PreciseBiquad thumpDip[2];

    /** The settings the strip's filters were last designed for, so that a block whose knobs
        have not moved does not design them again (a rate of 0: not designed yet). */
    struct FilterDesignKey
    {
        double rate = 0.0;
        float first = 0.0f, second = 0.0f;

        bool operator== (const FilterDesignKey& other) const noexcept
        {
            return rate == other.rate && first == other.first && second == other.second;
        }
    };
    FilterDesignKey thumpDesign, mudAndAirzDesign;

    /** The levels (dB) the input, Boom and output gains were last set to, so that a block whose
        knobs have not moved does not convert them again (NaN: not set yet). */
    float inputGainDb = std::numeric_limits<float>::quiet_NaN(), boomGainDb = inputGainDb, outputGainDb = inputGainDb;

    BoomLadder boomLadder;

    Biquad widthLowPass[2];
    Biquad widthHighPass[2];

    /** Held by the state calls, and by the preset code wherever it touches the state tree, so
        that a host saving or restoring on a thread of its own never meets the message thread
        in the tree. Taken before the parameter state's own lock; never on the audio thread. */
    juce::CriticalSection stateLock;

    std::unique_ptr<juce::AudioProcessorValueTreeState> parameters;
    std::unique_ptr<ProcessorPresetManager> presetManager;

    int currentOversamplingIndex = -1;

    /** One oversampler per "os" choice, all built by prepareToPlay, so that a change of the
        choice during playback only switches between them and allocates nothing. */
    std::array<std::unique_ptr<HalfBandOversampler>, 4> oversamplers;

    /** The current choice's oversampler. It up-samples once for the main, Boom and dry paths
        (their up-samplers would be identical filters fed the same samples) and down-samples
        the mix. */
    HalfBandOversampler* mainOversampler = nullptr;

    /** The wet path's samples from Mud Cut to the compressors, while the up-sampled input
        stays where it is for the Boom and dry paths; sized in prepareToPlay for 8x. */
    juce::AudioBuffer<float> stripBuffer;

    std::array<std::unique_ptr<PeakLevelFollower>, 4> peakFollowers;
    RMSLevelDetector rmsDetectors[4];

    juce::dsp::Gain<float> inputGain, outputGain, dryGain, wetGain, boomGain;

private:
    /** The parameter values the engine reads once per block. */
    struct BlockSettings
    {
        float wetDry, inputGainDb, mudCut, heat, pop, crush, outputGainDb, boomDb, thump, airz, width;
        bool h1h2;
    };

    /** Puts the oversampler of the given choice in place and starts the engine afresh at its
        rate: the oversampler, every filter, compressor, gain and meter state is cleared, and
        engineLatency is the new latency, for the caller to report. Allocates nothing once
        prepareToPlay has run. */
    void startOversampling (int index);

    /** Switches to the "os" choice when it changed, leaving the new latency to latencyReport;
        prepares first if the host did not. */
    void followOversamplingChoice (int numSamples);

    BlockSettings readSettings() const noexcept;
    void setGainTargets (const BlockSettings&) noexcept;
    void processPiece (juce::AudioBuffer<float>& hostPiece, const BlockSettings&) noexcept;

    /** Sanitises the input, applies the input gain and feeds the input RMS window. */
    void applyInputStage (juce::AudioBuffer<float>& hostPiece) noexcept;

    /** The end of the strip (from the compressors' output strip), the Boom path, the mix and
        the peak followers; the mix replaces the up-sampled input in m as it goes. Given width
        (at factor 1, in stereo), the width stage follows the mix in the same loop where it
        can; returns whether it did. */
    template <size_t Channels>
    bool finishBlock (float* const* m, const float* const* strip, WidthLanes* width, int n) noexcept;

    /** Clears every filter, oversampler, compressor and follower state after a block came
        out non-finite, so the engine plays normally again once its input is clean. */
    void recoverFromBadState (const BlockSettings&) noexcept;

    /** Clears the states of every IIR filter and of the Boom ladder. */
    void clearFilterStates() noexcept;

    // Channel strip
    void prepareChannelStrip (float oversampledRate);
    void configureCompressors (const BlockSettings&) noexcept;
    void designThumpFilters (const BlockSettings&, double stripRate) noexcept;
    void designMudAndAirzFilters (const BlockSettings&, double stripRate) noexcept;
    /** The strip up to the compressors, from input into x; finishBlock runs its last filters. */
    void runChannelStrip (const float* const* input, float* const* x, int channels, int n, const BlockSettings&) noexcept;
    void resetStripFilters() noexcept;

    // Stereo width
    /** Returns false when the output holds a NaN or an infinity. */
    bool applyWidth (juce::AudioBuffer<float>& buffer, float width) noexcept;
    /** The width stage at the given width, from the filters' states, for a loop to run. */
    WidthLanes widthLanes (float width) const noexcept;
    /** Keeps the states the loop left; returns false when its output held a NaN or an infinity. */
    bool keepWidth (const WidthLanes&) noexcept;

    // Metering
    void prepareMeters (double hostRate, int blockLength, float oversampledRate);
    /** Pushes the RMS of channel 0 of an n-sample host block, given its sum of squares. */
    void feedInputRms (double sumOfSquares, int n) noexcept;
    void publishMeters (int channels) noexcept;
    /** Publishes no reduction: the engine does not run (power switch or host bypass). */
    void publishNoReduction() noexcept;

    /** The range of "knob11", for the width position. */
    juce::NormalisableRange<float> widthRange;

    int oversamplingFactor() const noexcept { return 1 << juce::jmax (0, currentOversamplingIndex); }
    int engineChannels (const juce::AudioBuffer<float>& buffer) const noexcept;

    /** Largest block the host announced in its last prepareToPlay; longer blocks are
        processed in pieces of this length, so no internal buffer is ever overrun. */
    int maximumBlockSize = 0;
    double hostSampleRate = 44100.0;
    int preparedChannels = 0;

    BypassDelay bypassDelay;

    /** The current choice's latency in host samples, as the engine has it; the host learns it
        through latencyReport, a moment later when it changes during playback. */
    int engineLatency = 0;
    LatencyReport latencyReport { *this };

    struct ParameterValues
    {
        std::atomic<float>* wetDry = nullptr;
        std::atomic<float>* inputGain = nullptr;
        std::atomic<float>* mudCut = nullptr;
        std::atomic<float>* heat = nullptr;
        std::atomic<float>* pop = nullptr;
        std::atomic<float>* crush = nullptr;
        std::atomic<float>* outputGain = nullptr;
        std::atomic<float>* boom = nullptr;
        std::atomic<float>* thump = nullptr;
        std::atomic<float>* airz = nullptr;
        std::atomic<float>* width = nullptr;
        std::atomic<float>* h1h2 = nullptr;
        std::atomic<float>* power = nullptr;
        std::atomic<float>* oversampling = nullptr;
    } raw;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GuipluginAudioProcessor)
};
