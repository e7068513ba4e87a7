#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "processor/BypassDelay.h"
#include "processor/HostMenuCheck.h"
#include "processor/LatencyReport.h"
#include "processor/PublishedReduction.h"
#include "processor/SwitchFade.h"
#include "engine/Engine.h"
#include "state/EngineSettingsReader.h"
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
        the output's DC blocker decays from full scale in 1.37 s (13.8 time constants of
        0.1 s), rounded up; the filters ring for at most 160 ms over the controls (Boom, Thump
        and both compressors at their extremes, every "os", 44.1 to 192 kHz). Hosts that stop
        feeding a silent track trust this not to cut the ring off. */
    double getTailLengthSeconds() const override { return 1.4; }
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
        itself: hosts get their gain-reduction display from it (processor/HostGainReduction.cpp). */
    int32_t queryIEditController (const Steinberg::TUID iid, void** obj) override;

    /** JUCE's VST3 wrapper hands the host's component handler here; the face asks it whether
        the host has a menu for a parameter before it reads the wrapper's (HostMenuCheck). */
    void setIComponentHandler (Steinberg::FUnknown* handler) override { hostMenus.setComponentHandler (handler); }
    HostMenuCheck hostMenus { wrapperType == wrapperType_VST3 };

    std::atomic<float> gainReductionNeedle { 0.0f };

    /** The output's peak envelope of each channel, published with every processed block: what
        the editor's meter shows (in mono the right one keeps its last value). */
    struct MeterLevels
    {
        Level outputLeft, outputRight;

        Level& output (int channel) noexcept { return channel == 0 ? outputLeft : outputRight; }
    };
    MeterLevels meterLevels;

    /** The VCA's (Pop) and the FET's (Crush) gain reductions where they compute their gain,
        published with every processed block; 0 while "poweR power" or the host bypasses. */
    PublishedReduction vcaReduction, fetReduction;
    /** Whether the side-chain key drove the compressors in the last processed block. */
    std::atomic<bool> keyDriving { false };

    /** Whether the host has connected the key's ports (the LV2 wrapper sets it: an LV2 host may
        leave them unconnected, or feed them nothing but silence, while the bus stays enabled). */
    std::atomic<bool> keyConnected { true };

    /** The instance last constructed on this thread, for the LV2 entry point, which gets only
        the wrapper's handle from JUCE (plugin/lv2/). */
    static thread_local GuipluginAudioProcessor* madeOnThisThread;

    /** Counts the blocks published, so that a reader can tell when audio has stopped. */
    std::atomic<unsigned> publishedBlocks { 0 };

    /** Whether the latency report's timer runs: only while a change of "os" is on its way. */
    bool isLatencyReportWaiting() const noexcept { return latencyReport.isWaiting(); }

    /** The two reductions together (dB, 0 or below), as hosts are told. */
    float totalGainReduction() const noexcept;

    /** The audio engine; the processor gives it the parameters' values once per block. */
    Engine engine;

    /** Held by the state calls, and by the preset code wherever it touches the state tree, so
        that a host saving or restoring on a thread of its own never meets the message thread
        in the tree. Taken before the parameter state's own lock; never on the audio thread. */
    juce::CriticalSection stateLock;

    std::unique_ptr<juce::AudioProcessorValueTreeState> parameters;
    std::unique_ptr<ProcessorPresetManager> presetManager;

private:
    /** The main buses, and a side-chain key that is off until the host turns it on; the
        Standalone application, which has no way to route one, gets none. */
    static BusesProperties buses();

    /** The fourteen host parameters, in host index order (state/ParameterLayout.cpp). */
    juce::AudioProcessorValueTreeState::ParameterLayout generateLayout();

    /** The items of the "os" choice. */
    juce::StringArray oversamplingChoices { "off", "2x", "4x", "8x" };

    /** A block, processed or passed through, with the fades between the two and across a
        change of the "os" choice; the host learns a new latency through latencyReport, a
        moment later. */
    void render (juce::AudioBuffer<float>& buffer, bool hostBypassed);

    /** Switches the engine to another "os" choice and leaves the host its new latency. */
    void switchOversampling (int choice) noexcept;

    /** The delay the passed-through input should have now: the engine's latency wherever the
        engine is heard at all or the host bypasses, none where the power switch alone is heard. */
    int passedDelay (bool hostBypassed, bool poweredOff) const noexcept;

    /** A stretch of the block in which the fade goes one way; returns whether the engine ran. */
    bool renderSegment (juce::AudioBuffer<float>& segment, const EngineSettings& settings, bool heard) noexcept;

    /** Where the key's channels are in the host's buffer: none while the side-chain bus is off
        or its ports are not connected. */
    struct KeyPlace
    {
        int first = 0, count = 0;
    };
    KeyPlace keyPlace (const juce::AudioBuffer<float>& buffer) const noexcept;
    KeyPlace blockKey; // of the block being rendered

    /** Hands the engine's values to the editor and the host. */
    void publishReadings() noexcept;
    /** Publishes no reduction: the engine does not run (power switch or host bypass). */
    void publishNoReduction() noexcept;

    /** Largest block the host announced in its last prepareToPlay. */
    int maximumBlockSize = 0;
    double hostSampleRate = 44100.0;

    BypassDelay bypassDelay;
    SwitchFade fade;
    /** What the engine fades against: the input (delayed for the host's bypass, as it is for
        the power switch), or silence (a change of "os" while processing). It stays until the
        engine is heard alone again, so a fade back in starts from it. */
    enum class PassedThrough
    {
        silence,
        input
    };
    PassedThrough passed = PassedThrough::silence;
    bool fadeSettled = false;               // the first block after prepareToPlay starts at its end
    juce::AudioBuffer<float> passedThrough; // what a fade mixes with the engine's sound
    std::vector<float> engineShares;
    LatencyReport latencyReport { *this };
    std::atomic<int> switchedChoice { -1 }; // the engine's "os" choice, for the message thread
    std::unique_ptr<EngineSettingsReader> settingsReader;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GuipluginAudioProcessor)
};
